// Code page 932 and UTF-8/UTF-16 converters over arbitrary bytes: no read or
// write outside the buffers, and text that converts without a default
// character comes back unchanged.
#include <platform/codepage.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);

    std::u16string wide = platform::Cp932ToUtf16(bytes);
    bool usedDefault = false;
    std::string back = platform::Utf16ToCp932(wide, &usedDefault);
    if (!usedDefault && platform::Cp932ToUtf16(back) != wide) abort();

    std::u16string fromUtf8 = platform::Utf8ToUtf16(bytes);
    (void)platform::Utf16ToUtf8(fromUtf8);
    (void)platform::Utf8ToCp932(bytes, nullptr);

    // The Windows-style entry points with short output buffers.
    char16_t small16[7];
    int n = platform::MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(size), small16, 7);
    if (n < 0 || n > 7) abort();
    char small8[5];
    n = platform::WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), small8, 5, nullptr, nullptr);
    if (n < 0 || n > 5) abort();
    return 0;
}
