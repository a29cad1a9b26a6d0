// Test helper: holds a simulated scanner open from a second process.
//   qdio_holder <device type> <device name> <ready file> <release file>
// Attaches an in-process simulated scanner under the name, opens it, creates
// the ready file and keeps the port until the release file appears, the
// parent ends or 60 seconds pass. Exits 0 when the open succeeded.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "device/qd_comm_io.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "sim/sim_device.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  int32_t type = std::atoi(argv[1]);
  auto device = SimAttachDevice(type, argv[2]);
  HQDIO port = nullptr;
  int32_t status = QdCommIo_OpenDevice(&port, &type);
  platform::WriteFileAtomic(argv[3], std::to_string(status));  // whole or not at all
  if (status != 0) return 1;
  const pid_t parent = getppid();
  for (int i = 0; i < 6000 && !platform::FileExists(argv[4]) && getppid() == parent; ++i) platform::Sleep(10);
  QdCommIo_CloseDevice(port);
  return 0;
}
