// File and argument handling shared by the cgpack and cgcontainer commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cgpack/cgpack.h"

namespace cgpack {

// The whole file; false when it cannot be opened or read, with "cannot read PATH: reason" in `why`.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out, std::string* why = nullptr);
// Replaces the file with the bytes; false when they could not all be written, with
// "cannot write PATH: reason" in `why`.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data, std::string* why = nullptr);

// Decodes any image the runner reads (the decoder must have been created), a PNG through
// LoadAnyPng. On failure says why on stderr after "PROGRAM: " and returns false.
bool LoadImage(const char* program, const std::string& path, Image& image);

// Any PNG libpng reads (16-bit, palette, grey, with or without transparency) as 8-bit RGBA, the
// file's values unchanged otherwise (no gamma); false for bytes that are no readable PNG.
bool LoadAnyPng(const std::vector<uint8_t>& bytes, Image& image);

// A whole decimal argument that fits in int32_t.
bool ParseInt(const char* text, int32_t& out);

}  // namespace cgpack
