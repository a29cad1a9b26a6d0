// The face images of the drawn buttons: a rounded panel with two gradients
// and a two-tone border, a centred caption on it, or for the job buttons an
// icon with seven lines of job information. Faces are plain images
// (QImage, 32 bits); a null image is a face that is not there.
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <array>

class CDrawButton;
class QIcon;

// The six faces of a drawn button, in this order everywhere.
enum ButtonFace { FACE_NORMAL = 0, FACE_PRESSED, FACE_FOCUSED, FACE_DISABLED, FACE_MOUSEOVER, FACE_CHOSEN };
inline constexpr int kButtonFaceCount = 6;
using FaceImages = std::array<QImage, kButtonFaceCount>;

// The seven colours of one rounded panel.
struct PanelScheme {
  QColor upperTop, upperMiddle, lowerMiddle, lowerBottom;
  QColor upperBorder, lowerBorder;
  QColor background;
};

// A caption's gradient: top colour at y = 0, bottom colour at y = 100.
struct CaptionColors {
  QColor top, bottom;
};

// The colour under the dialogs' buttons (the dialog background).
QColor SystemButtonFaceColor();

// The standard scheme of the dialogs' buttons for faces 0 to 4 on the given
// background; face 5 has no standard scheme (the normal one is given).
PanelScheme StandardButtonScheme(int face, const QColor& background = SystemButtonFaceColor());

// White captions, the colour pair of the standard buttons.
inline constexpr CaptionColors kWhiteCaption{QColor(255, 255, 255), QColor(255, 255, 255)};

// The standard faces 0 to 4 of a button of the given size (face 5 null).
FaceImages StandardButtonPanels(QSize size, const QColor& background = SystemButtonFaceColor());

// Makes *image a new 32-bit image of the rectangle's size with the panel.
void DrawRoundPanel(const PanelScheme& scheme, const QRect& rect, QImage* image);

// Draws the caption centred in the rectangle with the gradient pair.
void DrawButtonCaption(const QRect& rect, const QString& caption, const CaptionColors& colors, QImage* image);

// The seven texts of a job button: number, name, scan type, paper size,
// scan mode, resolution and file format.
using JobButtonTexts = std::array<QString, 7>;
// Their boxes in a button of the given rectangle.
std::array<QRect, 7> JobButtonTextBoxes(const QRect& rect);
// A text as drawn into a width: in the largest pixel size from the font's
// own down to three quarters of it at which the whole text fits; a text too
// long even then is cut with an ellipsis at that smallest size.
struct FittedText {
  QFont font;
  QString text;
};
FittedText FitTextToWidth(const QString& text, const QFont& font, int width);

// Where and how each text of a job button is drawn: its span (nothing is
// drawn outside it) and the fitted text. The boxes of a line overlap by the
// layout, so a text's span ends a little before the next box of its line
// begins, and before the inner edge of the button's rounded right end on
// the rows the text takes (a text that would reach past it is made smaller
// or cut with an ellipsis); the name's span starts after the
// number as drawn. When a text of the settings line (scan type to file
// format) would be cut in its box, the line's texts move right past the
// longer one, all in one size, as long as that lets every one be whole.
// The first column past the inner edge of the rounded right end of a panel
// drawn over rect (DrawRoundPanel) on the rows top to bottom (exclusive):
// ink of those rows left of it stays inside the end's arc.
int RoundEndInnerRight(const QRect& rect, int top, int bottom);
struct PlacedText {
  QRect span;
  FittedText fitted;
};
using JobButtonPlaces = std::array<PlacedText, 7>;
JobButtonPlaces PlaceJobButtonTexts(const QRect& rect, const JobButtonTexts& texts);
void DrawPlacedTexts(QImage* image, const JobButtonPlaces& places, const CaptionColors& colors);
void DrawJobButtonTexts(const QRect& rect, QImage* image, const JobButtonTexts& texts, const CaptionColors& colors);

// For each base face present, a copy with the caption drawn on it; the six
// results go to the button. Null colours mean black.
void SetButtonFace(CDrawButton* button, const FaceImages& base, const QString& caption,
                   const CaptionColors* colors = nullptr);

// As SetButtonFace with the icon at (14, 6), 32 x 32, and the job's texts.
// colors, when given, holds two pairs: faces 0 to 4, then face 5.
void SetButtonFaceWithIcon(CDrawButton* button, const FaceImages& base, const QIcon& icon,
                           const JobButtonTexts& texts, const CaptionColors* colors = nullptr);

// In a 24-bit image, every magenta pixel becomes the colour: 1; an image of
// another depth is left as it is: 0.
int ReplaceKeyColor(const QColor& color, QImage* image);
