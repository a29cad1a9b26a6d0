// The link to a real scanner: libusb bulk transfers on the first interface.
// A device path is "usb:<bus>.<address>:vid_xxxx&pid_yyyy". The three
// handles of a split device share one opened device: part 0 writes to the
// bulk OUT endpoint, parts -1 and 1 read from the first bulk IN endpoint,
// part 2 from the second one (the first when there is only one).
#include <libusb.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "device/qd_io_link.h"

namespace {

// Initialised once, on first use, whichever thread comes first. A failed start is not tried again:
// the context stays null, and then no USB device is listed or opened.
libusb_context* Context() {
  static std::once_flag once;
  static libusb_context* context = nullptr;
  std::call_once(once, [] {
    if (libusb_init(&context) != 0) context = nullptr;
  });
  return context;
}

// Translates libusb codes into the errno values that QdIoLink reports; codes without a case of
// their own become EIO.
int ErrnoOf(int usbError) {
  switch (usbError) {
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND: return ENOENT;
    case LIBUSB_ERROR_ACCESS: return EACCES;
    case LIBUSB_ERROR_BUSY: return EBUSY;
    case LIBUSB_ERROR_TIMEOUT: return ETIMEDOUT;
    case LIBUSB_ERROR_NO_MEM: return ENOMEM;
    case LIBUSB_ERROR_OVERFLOW: return EOVERFLOW;
    case LIBUSB_ERROR_PIPE: return EPIPE;
    case LIBUSB_ERROR_INTERRUPTED: return EINTR;
    default: return EIO;
  }
}

// One opened device with its claimed interface, shared by the handles.
struct UsbDevice {
  libusb_device_handle* handle = nullptr;
  unsigned char outEndpoint = 0;
  unsigned char inEndpoint[2] = {0, 0};
  // Runs when the last link sharing the device lets go, or when OpenDevice gives up halfway. The
  // interface is released first because that needs the open handle.
  ~UsbDevice() {
    if (handle) {
      libusb_release_interface(handle, 0);
      libusb_close(handle);
    }
  }
};

class UsbLink : public QdIoLink {
 public:
  UsbLink(std::shared_ptr<UsbDevice> device, int part) : device_(std::move(device)), part_(part) {}

  QdIoResult Write(const void* data, size_t size, uint32_t timeoutMs, size_t* done, int* sysError) override {
    // libusb takes one non-const buffer type for both directions; an OUT transfer only reads from
    // it, so the cast is harmless.
    return Transfer(device_->outEndpoint, const_cast<void*>(data), size, timeoutMs, done, sysError);
  }
  QdIoResult Read(void* buffer, size_t size, uint32_t timeoutMs, size_t* done, int* sysError) override {
    unsigned char ep = part_ == 2 && device_->inEndpoint[1] ? device_->inEndpoint[1] : device_->inEndpoint[0];
    return Transfer(ep, buffer, size, timeoutMs, done, sysError);
  }
  bool Close(int* sysError) override {
    // Drops this link's share only. While another part of a split open is in use, the device stays
    // open and its interface claimed.
    device_.reset();
    return true;
  }

 private:
  // The endpoint address carries the direction, so reads and writes share this code. Endpoint 0
  // stands for "none found" and is refused, as is a size that does not fit libusb's int length.
  QdIoResult Transfer(unsigned char endpoint, void* data, size_t size, uint32_t timeoutMs, size_t* done,
                      int* sysError) {
    *done = 0;
    if (!device_ || !endpoint || size > 0x7FFFFFFF) {
      *sysError = EINVAL;
      return QdIoResult::Failed;
    }
    int transferred = 0;
    // libusb takes a time-out of 0 as "wait without limit", so 0 becomes 1 ms.
    int rc = libusb_bulk_transfer(device_->handle, endpoint, static_cast<unsigned char*>(data),
                                  static_cast<int>(size), &transferred, timeoutMs ? timeoutMs : 1);
    *done = transferred > 0 ? static_cast<size_t>(transferred) : 0;
    // The count was stored before this test because a transfer that times out may still have moved
    // some bytes.
    if (rc == 0) return QdIoResult::Ok;
    *sysError = ErrnoOf(rc);
    return rc == LIBUSB_ERROR_TIMEOUT ? QdIoResult::Timeout : QdIoResult::Failed;
  }

  std::shared_ptr<UsbDevice> device_;
  int part_;
};

// The end mark %n is stored only if the second colon matched, and it does not count in sscanf's
// result. "usb:1.4:vid_..." gives bus 1, address 4 and consumed 8; "usb:1.4" also converts two
// numbers but leaves consumed at 0 and is refused.
bool ParsePath(const std::string& path, int* bus, int* address) {
  int consumed = 0;
  return std::sscanf(path.c_str(), "usb:%d.%d:%n", bus, address, &consumed) == 2 && consumed > 0;
}

std::mutex g_openMutex;
// A weak reference, so this record does not keep the device open: after the last link closes,
// lock() gives null and the next open starts afresh. Guarded by g_openMutex, like g_lastPath.
std::weak_ptr<UsbDevice> g_lastOpened;  // the device the parts of a split open share
std::string g_lastPath;

// Finds the device by bus and address, claims interface 0 and picks its bulk endpoints. Each break
// after a failure drops the local owner, whose destructor undoes what was done so far. ENOENT
// stands unless the device is found.
std::shared_ptr<UsbDevice> OpenDevice(const std::string& path, int* sysError) {
  int bus = 0, address = 0;
  libusb_context* context = Context();
  if (!context || !ParsePath(path, &bus, &address)) {
    *sysError = ENOENT;
    return nullptr;
  }
  libusb_device** list = nullptr;
  ssize_t count = libusb_get_device_list(context, &list);
  std::shared_ptr<UsbDevice> result;
  *sysError = ENOENT;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device* dev = list[i];
    if (libusb_get_bus_number(dev) != bus || libusb_get_device_address(dev) != address) continue;
    auto device = std::make_shared<UsbDevice>();
    int rc = libusb_open(dev, &device->handle);
    if (rc != 0) {
      // Null tells the destructor that there is nothing to release or close.
      device->handle = nullptr;
      *sysError = ErrnoOf(rc);
      break;
    }
    // Must come before the claim: libusb then detaches a kernel driver while claiming and attaches
    // it again on release. The result is ignored, as a real obstacle shows in the claim.
    libusb_set_auto_detach_kernel_driver(device->handle, 1);
    rc = libusb_claim_interface(device->handle, 0);
    if (rc != 0) {
      *sysError = ErrnoOf(rc);
      break;
    }
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(dev, &config) == 0 && config && config->bNumInterfaces > 0 &&
        config->interface[0].num_altsetting > 0) {
      const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
      // Endpoints are taken in descriptor order: the first two bulk IN and the first bulk OUT.
      // Bulk endpoints 0x81, 0x02 and 0x83 give IN 0x81 and 0x83, OUT 0x02.
      int ins = 0;
      for (int e = 0; e < alt.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = alt.endpoint[e];
        if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
        if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
          if (ins < 2) device->inEndpoint[ins++] = ep.bEndpointAddress;
        } else if (!device->outEndpoint) {
          device->outEndpoint = ep.bEndpointAddress;
        }
      }
    }
    if (config) libusb_free_config_descriptor(config);
    // One OUT and one IN are required. A missing second IN is accepted, since Read then uses the
    // first.
    if (!device->outEndpoint || !device->inEndpoint[0]) {
      *sysError = ENODEV;
      break;
    }
    *sysError = 0;
    result = device;
    break;
  }
  // Freeing the list also drops its device references; an open handle holds its own, so the result
  // stays valid.
  if (list) libusb_free_device_list(list, 1);
  return result;
}

}  // namespace

// Appends to the list and leaves it unchanged when libusb is unavailable. Devices are not opened
// for this, so one in use elsewhere is listed too.
void QdIo_ListUsbPaths(std::vector<std::string>* paths) {
  libusb_context* context = Context();
  if (!context) return;
  libusb_device** list = nullptr;
  ssize_t count = libusb_get_device_list(context, &list);
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(list[i], &desc) != 0) continue;
    char path[64];
    // Four lower-case digits with leading zeros are the form QdCommIo_IsUsbIdText demands, so the
    // configured id can be found in this text.
    std::snprintf(path, sizeof path, "usb:%d.%d:vid_%04x&pid_%04x", libusb_get_bus_number(list[i]),
                  libusb_get_device_address(list[i]), desc.idVendor, desc.idProduct);
    paths->push_back(path);
  }
  if (list) libusb_free_device_list(list, 1);
}

std::unique_ptr<QdIoLink> QdIo_OpenUsbLink(const std::string& path, int part, int* sysError) {
  // Held through the whole open, so two callers cannot mix up the record of the last device.
  std::lock_guard<std::mutex> lock(g_openMutex);
  std::shared_ptr<UsbDevice> device;
  // Parts 1 and 2 join the device that an earlier open of the same path left in use, because the
  // interface can be claimed only once. Parts -1 and 0 start a new open, so part 0 has to come
  // first in a split open.
  if (part > 0 && path == g_lastPath) device = g_lastOpened.lock();
  if (!device) {
    device = OpenDevice(path, sysError);
    if (!device) return nullptr;
    g_lastOpened = device;
    g_lastPath = path;
  }
  return std::make_unique<UsbLink>(std::move(device), part);
}
