// The calibration program under a termination request (SIGTERM, SIGINT,
// SIGHUP): the running calibration is stopped as by its stop button, the
// scanner is left through the normal end, the request is reported and the
// program ends with status 1. A second request ends it at once.
#pragma once

class CCalibrationLogic;
class QDialog;

// Starts watching; the logic lives until the program ends.
void WatchCalibrationTermination(CCalibrationLogic* logic);
// Called by the dialog's thread from time to time (defined with the
// views): after a request it stops a calibration that was started since,
// closes an open box and ends the dialog once no calibration runs.
void EndOnTermination(QDialog* dialog, CCalibrationLogic* logic);
// The program's exit status: `status`, or 1 after a request, which is then
// reported on standard error and in the error log.
int CalibrationExitStatus(int status);
