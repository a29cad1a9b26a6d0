// Limits every PNG reader sets on libpng before it reads a file: the
// ancillary chunks no reader here uses and that libpng would otherwise
// inflate and keep (text, profiles, suggested palettes, Exif data) are
// skipped unread, and the chunks that are read are few and small.
#pragma once
#include <png.h>

namespace platform {
inline void LimitPngChunks(png_structp png) {
  static const png_byte kUnused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, static_cast<int>(sizeof kUnused / 5));
  png_set_chunk_cache_max(png, 16);
  png_set_chunk_malloc_max(png, 1u << 22);
}
}  // namespace platform
