// The host view's dialogs: by default the library's own.
#include "wjimage/ann_view.h"
#include "ann_property_pages.h"

CAnnView::~CAnnView() = default;
bool CAnnView::ChooseStampFile(std::string& path) { return ChooseAnnStampFile(path); }
bool CAnnView::AskText(std::string& text) { return AskAnnText(text); }
