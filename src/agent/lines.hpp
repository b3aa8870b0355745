#pragma once
// The agent's output cut into lines as it is read. Private to the bridge.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace agent::detail {

// One line of the output, without its line feed nor a carriage return before it.
struct Line {
  std::string_view text;
  // Bytes that may be read from `text.data()` on (at least the parser's padding past its end).
  std::size_t readable = 0;
  // Keeps the bytes alive: a result handed on where it lies holds a copy of it.
  std::shared_ptr<const void> holder;
  // Set when the line was put together from several reads: then the line is this string whole,
  // which its reader may take (and `holder` is the same string).
  std::shared_ptr<std::string> assembled;
};

// Lines lying whole in one read are handed on where they lie, in a read buffer that the lines'
// results may share; a buffer still held by a result is not read into again. Only a line cut by
// the end of a read is copied, and every byte is scanned for a line feed once, so a line of any
// length costs linear time. What it keeps between reads is the unfinished line alone.
class LineSplitter {
 public:
  static constexpr std::size_t kReadSize = 64 * 1024;
  // Room the JSON parser may read past a line's end (simdjson's padding).
  static constexpr std::size_t kPadding = 64;
  // Read buffers kept for reuse (1 MiB at most, reached only while as many reads' results wait
  // for their completions); past that, a buffer still held is left to its holders. Enough that a
  // busy agent's reads find one free rather than each allocating one.
  static constexpr std::size_t kKeep = 16;

  // Where the next read goes: `kReadSize` bytes.
  char* room();
  // Hands the complete lines of the `n` bytes just read into `room()` to `on_line`, in order, and
  // keeps the end of an unfinished one. Stops at the first line for which `on_line` gives false,
  // and gives false then (the bytes after that line are dropped).
  template <typename OnLine>
  bool take(std::size_t n, OnLine&& on_line);
  // The end of the output: the unfinished line, if any, goes to `on_line` as the last one.
  template <typename OnLine>
  void finish(OnLine&& on_line);

  // Bytes kept of the unfinished line.
  std::size_t unfinished() const { return partial_ ? partial_->size() : 0; }
  // Bytes of memory the splitter holds itself (read buffers and the unfinished line).
  std::size_t footprint() const;

 private:
  void add_piece(std::string_view piece);
  Line whole_partial();

  // Read buffers in turn: one that no result holds any more is read into again.
  std::vector<std::shared_ptr<char[]>> buffers_;
  std::size_t current_ = 0;
  std::shared_ptr<std::string> partial_;
};

template <typename OnLine>
bool LineSplitter::take(std::size_t n, OnLine&& on_line) {
  const std::string_view data(buffers_[current_].get(), n);
  std::size_t pos = 0;
  while (pos < data.size()) {
    const void* hit = std::memchr(data.data() + pos, '\n', data.size() - pos);
    if (!hit) {
      add_piece(data.substr(pos));
      break;
    }
    const auto nl = static_cast<std::size_t>(static_cast<const char*>(hit) - data.data());
    Line line;
    if (partial_) {
      add_piece(data.substr(pos, nl - pos));
      line = whole_partial();
    } else {
      line.text = data.substr(pos, nl - pos);
      if (line.text.ends_with('\r')) line.text.remove_suffix(1);
      line.readable = kReadSize + kPadding - pos;
      line.holder = buffers_[current_];
    }
    pos = nl + 1;
    if (!on_line(line)) return false;
  }
  return true;
}

template <typename OnLine>
void LineSplitter::finish(OnLine&& on_line) {
  if (partial_) (void)on_line(whole_partial());
}

}  // namespace agent::detail
