// The standard security handler of PDF at revision 3 (RC4 with a 128-bit
// key derived through MD5): the file identifier, /O, the file key, /U, the
// per-object keys and the encryption of strings and streams. Stateless; the
// caller owns the material and clears it when the job ends.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf_document.h"

namespace zqpdf {

// MD5 of the local time "%04d%02d%02d%02d%02d%02d%03d".
void MakeFileId(uint8_t fileId[16]);
// Fills /O, the file key and /U (in that order after the identifier) from a
// password of at most 32 bytes, both as owner and user password.
void MakeSecurityMaterial(std::string_view password, PdfEncryption* crypt);
// RC4 over data in place with the key of object `number`, generation 0.
void EncryptForObject(const PdfEncryption& crypt, int32_t number, uint8_t* data, size_t length);
// A string of the object as written: "(text)" in the clear, or the
// encrypted bytes as a lower-case hexadecimal string "<..>".
std::string PdfString(const PdfEncryption& crypt, int32_t number, std::string_view bytes);

}  // namespace zqpdf
