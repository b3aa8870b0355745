#include "lines.hpp"

#include <algorithm>
#include <atomic>

#include <simdjson.h>

namespace agent::detail {

static_assert(LineSplitter::kPadding >= simdjson::SIMDJSON_PADDING);

char* LineSplitter::room() {
  std::size_t pick = buffers_.size();
  for (std::size_t i = 0; i < buffers_.size(); ++i) {
    // Held by this list alone: every result that was in it has let go.
    if (buffers_[i].use_count() == 1) {
      pick = i;
      break;
    }
  }
  if (pick < buffers_.size()) {
    // The last holder let go with a release; what it read comes before what is written now.
    std::atomic_thread_fence(std::memory_order_acquire);
  } else {
    std::shared_ptr<char[]> fresh(new char[kReadSize + kPadding]);
    if (buffers_.size() < kKeep) {
      buffers_.push_back(std::move(fresh));
    } else {
      pick = (current_ + 1) % kKeep;
      buffers_[pick] = std::move(fresh);
    }
  }
  current_ = pick;
  return buffers_[pick].get();
}

// The unfinished line grows with room left after it for the parser's padding, so that a big
// answer is parsed where it lies without being moved to a bigger buffer first.
void LineSplitter::add_piece(std::string_view piece) {
  if (!partial_) partial_ = std::make_shared<std::string>();
  std::string& line = *partial_;
  const std::size_t want = line.size() + piece.size() + kPadding;
  if (want > line.capacity()) line.reserve(std::max(want, 2 * line.capacity()));
  line.append(piece);
}

Line LineSplitter::whole_partial() {
  Line line;
  line.assembled = std::exchange(partial_, nullptr);
  if (line.assembled->ends_with('\r')) line.assembled->pop_back();
  line.text = *line.assembled;
  line.readable = line.assembled->capacity();
  line.holder = line.assembled;
  return line;
}

std::size_t LineSplitter::footprint() const {
  return buffers_.size() * (kReadSize + kPadding) + (partial_ ? partial_->capacity() : 0);
}

}  // namespace agent::detail
