#pragma once
// Audio input: the default PulseAudio source (16 kHz mono float) or a raw sample file.
#include <cstddef>
#include <cstdio>
#include <string>

struct pa_simple;

namespace dictee {

class Microphone {
 public:
  Microphone() = default;
  ~Microphone() { close(); }
  Microphone(const Microphone&) = delete;
  Microphone& operator=(const Microphone&) = delete;

  // Opens the recording stream on the default server and device; false when it cannot.
  bool open();
  // Reads exactly `count` samples, blocking; false on failure.
  bool read(float* out, std::size_t count);
  void close();

 private:
  pa_simple* stream_ = nullptr;
};

class SampleFile {
 public:
  SampleFile() = default;
  ~SampleFile() { close(); }
  SampleFile(const SampleFile&) = delete;
  SampleFile& operator=(const SampleFile&) = delete;

  bool open(const std::string& path);
  // Whole samples read (at most `count`); 0 at the end of the file or on a read error.
  std::size_t read(float* out, std::size_t count);
  void close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace dictee
