#include "read_card_with.hpp"

#include <cps/cps.hpp>

#include <runtime/runtime.hpp>

#include <string.h>

#include <memory>
#include <utility>

namespace cps {

void wipe(std::string& text) {
  explicit_bzero(text.data(), text.size());
  text.clear();
}

nlohmann::ordered_json to_json(const CpsCardRaw& card) {
  nlohmann::ordered_json activities = nlohmann::ordered_json::array();
  for (const auto& a : card.activities) activities.push_back(a);
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["holder"] = card.holder;
  out["professional"] = card.professional;
  out["activities"] = std::move(activities);
  return out;
}

namespace {

// Answers exactly once: with the reading's result, or "lecture-impossible" when the worker is
// dropped or fails before it has one.
class Answer {
 public:
  explicit Answer(Reply done) : done_(std::move(done)) {}
  ~Answer() {
    if (done_) done_(support::fail(kLectureImpossible));
  }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  void give(support::Result<nlohmann::ordered_json> result) {
    Reply done = std::move(done_);
    done_ = nullptr;
    done(std::move(result));
  }

 private:
  Reply done_;
};

}  // namespace

void cps_read_card(runtime::Runtime& rt, std::optional<std::string>&& pin, Reply done,
                   std::string module) {
  auto answer = std::make_shared<Answer>(std::move(done));
  // The PIN waits for the worker in a wiping buffer, whether the worker runs or not.
  auto pin_slot = std::make_shared<std::optional<SecretText>>();
  if (pin) pin_slot->emplace(*pin);
  rt.spawn_blocking([answer, pin_slot, module = std::move(module)] {
    support::Result<nlohmann::ordered_json> result = support::fail(kLectureImpossible);
    try {
      auto card = read_card_with(*pin_slot, module);
      if (card) {
        result = to_json(*card);
      } else {
        result = support::fail(card.error());
      }
    } catch (...) {
      // An allocation failure in the worker: the page gets the generic code.
    }
    answer->give(std::move(result));
  });
}

}  // namespace cps
