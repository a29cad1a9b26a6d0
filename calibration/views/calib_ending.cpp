// The dialog's end after a termination request.
#include <QApplication>
#include <QDialog>

#include "calibration/calib_app.h"
#include "calibration/calib_termination.h"
#include "platform/termination.h"

void EndOnTermination(QDialog* dialog, CCalibrationLogic* logic) {
  if (platform::TerminationSignal() == 0) return;
  logic->RequestCancel();
  if (QWidget* box = QApplication::activeModalWidget(); box && box != dialog) box->close();
  dialog->reject();  // refused while the calibration still runs
}
