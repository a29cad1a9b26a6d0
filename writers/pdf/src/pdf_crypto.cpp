/*
 * Implements the RC4 and MD5 password scheme of PDF's standard security handler.
 * MakeSecurityMaterial derives ownerKey, then key, then userKey, each needing the one before, and
 * reads permissions and fileId, so both must be set beforehand. EncryptForObject then mixes the
 * file key with an object number to encrypt that object's data, and PdfString uses it for strings.
 */
#include "pdf_crypto.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <cstring>

#include "pdf_format.h"
#include "platform/sync.h"

namespace zqpdf {

namespace {

const uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Brings a password to exactly 32 bytes: a longer one is cut, and one of 5 bytes takes the first
// 27 bytes of kPadding.
void Pad(std::string_view password, uint8_t out[32]) {
  size_t n = password.size() < 32 ? password.size() : 32;
  std::memcpy(out, password.data(), n);
  std::memcpy(out + n, kPadding, 32 - n);
}

// Works in place and keeps the length. RC4 is symmetric, so the same call with the same key also
// decrypts.
void Rc4(const uint8_t* key, size_t keyLength, uint8_t* data, size_t length) {
  arcfour_ctx ctx;
  arcfour_set_key(&ctx, keyLength, key);
  arcfour_crypt(&ctx, length, data, data);
  std::memset(&ctx, 0, sizeof ctx);
}

// RC4 with the key, then 19 more times with the key XORed with 1..19.
void Rc4Twenty(const uint8_t* key, size_t keyLength, uint8_t* data, size_t length) {
  // Room for 16 bytes, so keyLength must not exceed 16.
  uint8_t k[16];
  for (int i = 0; i < 20; ++i) {
    for (size_t j = 0; j < keyLength; ++j) k[j] = key[j] ^ static_cast<uint8_t>(i);
    Rc4(k, keyLength, data, length);
  }
  std::memset(k, 0, sizeof k);
}

// 50 further rounds of MD5 over the first 16 bytes.
void Md5Rounds(uint8_t digest[16]) {
  for (int i = 0; i < 50; ++i) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, 16, digest);
    md5_digest(&ctx, 16, digest);
  }
}

}  // namespace

void MakeFileId(uint8_t fileId[16]) {
  platform::SYSTEMTIME t;
  platform::GetLocalTime(&t);
  // The local time down to the millisecond becomes a string of 17 digits, whose MD5 is the ID.
  std::string text = Fmt("%04d%02d%02d%02d%02d%02d%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                         t.wMilliseconds);
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  md5_digest(&ctx, 16, fileId);
}

void MakeSecurityMaterial(std::string_view password, PdfEncryption* c) {
  uint8_t padded[32];
  Pad(password, padded);
  // /O: the owner key from the padded owner password.
  uint8_t digest[16];
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, 32, padded);
  md5_digest(&ctx, 16, digest);
  Md5Rounds(digest);
  // The same padded password is both the source of the owner key and the text encrypted with it.
  std::memcpy(c->ownerKey, padded, 32);
  Rc4Twenty(digest, 16, c->ownerKey, 32);
  // The file key.
  uint8_t p[4];
  // The permissions enter the hash low byte first: -4 becomes FC FF FF FF.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(c->permissions) >> (8 * i));
  md5_init(&ctx);
  // A reader repeats this hash to get the key, so the order of the inputs must stay as it is.
  md5_update(&ctx, 32, padded);
  md5_update(&ctx, 32, c->ownerKey);
  md5_update(&ctx, 4, p);
  md5_update(&ctx, 16, c->fileId);
  md5_digest(&ctx, 16, digest);
  Md5Rounds(digest);
  std::memcpy(c->key, digest, 16);
  // /U.
  md5_init(&ctx);
  md5_update(&ctx, 32, kPadding);
  md5_update(&ctx, 16, c->fileId);
  md5_digest(&ctx, 16, digest);
  Rc4Twenty(c->key, 16, digest, 16);
  std::memcpy(c->userKey, digest, 16);
  // Only the first 16 bytes of /U are compared by readers; the rest merely fills it to 32.
  std::memcpy(c->userKey + 16, kPadding, 16);
  std::memset(padded, 0, sizeof padded);
  std::memset(digest, 0, sizeof digest);
  std::memset(&ctx, 0, sizeof ctx);
}

void EncryptForObject(const PdfEncryption& c, int32_t number, uint8_t* data, size_t length) {
  int keyLength = c.keyLength < 1 ? 1 : (c.keyLength > 16 ? 16 : c.keyLength);
  // The object number's low three bytes, lowest first, then a generation number of 0: object 300
  // gives 2C 01 00 00 00.
  uint8_t extra[5] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                      static_cast<uint8_t>(number >> 16), 0, 0};
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, keyLength, c.key);
  md5_update(&ctx, 5, extra);
  uint8_t objectKey[16];
  md5_digest(&ctx, 16, objectKey);
  // The object key is five bytes longer than the file key, up to 16: a 5-byte key gives 10, a
  // 16-byte key stays at 16.
  size_t n = keyLength + 5 > 16 ? 16 : keyLength + 5;
  Rc4(objectKey, n, data, length);
  std::memset(objectKey, 0, sizeof objectKey);
}

std::string PdfString(const PdfEncryption& c, int32_t number, std::string_view bytes) {
  if (!c.enabled) return "(" + std::string(bytes) + ")";
  std::string data(bytes);
  EncryptForObject(c, number, reinterpret_cast<uint8_t*>(data.data()), data.size());
  // Encrypted bytes can take any value, so they are written in hexadecimal, where no delimiter
  // needs escaping.
  return "<" + HexBytes(data.data(), data.size(), false) + ">";
}

}  // namespace zqpdf
