#pragma once
// Private hook behind testing::RngFailure.
namespace veilbox::detail {
void disable_rng_on_this_thread(bool on);
}
