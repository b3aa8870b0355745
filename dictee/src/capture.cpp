/*
 * Supplies mono float samples from a blocking PulseAudio stream or from a raw file. Each class
 * owns one handle: open must succeed before read, and close may be repeated, as the destructor
 * does, because it nulls the handle.
 */
#include "capture.hpp"

#include <pulse/simple.h>

#include <cstdint>

namespace dictee {

bool Microphone::open() {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32LE;
  spec.rate = 16000;
  spec.channels = 1;
  pa_buffer_attr attr{};
  // UINT32_MAX leaves a field to the server's default. fragsize is in bytes: 1600 samples of 4
  // bytes.
  attr.maxlength = UINT32_MAX;
  attr.tlength = UINT32_MAX;
  attr.prebuf = UINT32_MAX;
  attr.minreq = UINT32_MAX;
  attr.fragsize = 6400;  // 100 ms
  stream_ = pa_simple_new(nullptr, "QUILLANE", PA_STREAM_RECORD, nullptr, "Dictee", &spec, nullptr, &attr, nullptr);
  return stream_ != nullptr;
}

bool Microphone::read(float* out, std::size_t count) {
  return pa_simple_read(stream_, out, count * sizeof(float), nullptr) >= 0;
}

void Microphone::close() {
  if (stream_ != nullptr) {
    pa_simple_free(stream_);
    stream_ = nullptr;
  }
}

bool SampleFile::open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "rb");
  return file_ != nullptr;
}

std::size_t SampleFile::read(float* out, std::size_t count) {
  // Samples are little-endian floats, as on every machine this engine is built for.
  return std::fread(out, sizeof(float), count, file_);
}

void SampleFile::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace dictee
