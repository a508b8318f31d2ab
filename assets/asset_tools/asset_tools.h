// What the asset generators share: reading a text source, labelling its lines in errors,
// BMP headers, writing the output files (never over the input, and whole or not at all) and
// PNG previews.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/output_file/output_file.h"

// "line N: ", N counted from 1 for the line at index.
std::string where(size_t index);

// Every line of a text file, without its "\n" or "\r\n". False when it cannot be read.
bool read_lines(const char* path, std::vector<std::string>& lines);

// The words of a line, split at white space.
std::vector<std::string> split_words(const std::string& line);

// The 14-byte file header and the 40-byte info header of an uncompressed bottom-up BMP
// whose palette of palette_size entries and rows padded to four bytes follow them.
std::vector<uint8_t> bmp_headers(int width, int height, int bits_per_pixel, int palette_size);

// Outputs a generator may write: none may be its input or name the file another names. Says
// which is which and returns 2 (bad arguments) on a clash, else returns 0; before anything
// is written. Guards the outputs against signals too (guard_outputs).
int refuse_output_clash(const char* tool, const char* input,
                        const std::vector<NamedOutput>& outputs);

// Each output appears under its name only when complete; a failed write leaves nothing.
bool write_file(const char* path, const std::vector<uint8_t>& bytes);

// A picture of components bytes a pixel (3 for RGB, 4 for RGBA), rows top to bottom.
bool write_png(const char* path, int width, int height, const std::vector<uint8_t>& pixels,
               int components = 3);

// Prints "tool: message" on stderr and returns the exit status for a failure.
int fail(const char* tool, const std::string& message);
