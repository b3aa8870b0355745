/*
 * Gives the shell tests a host that needs no window. Events and focus requests are recorded under
 * one mutex, because commands may call from worker threads; the remaining methods do nothing or
 * answer fixed values, several of them meaning "not available".
 */
#pragma once
// A Host that records what the commands ask of the application, for tests without a window.
#include "main/host.hpp"

#include <mutex>
#include <utility>
#include <vector>

struct RecordingHost final : shell::Host {
  std::mutex m;
  std::vector<std::pair<std::string, nlohmann::json>> events;
  int focus_requests = 0;
  // Unset means that there is no log directory; a test may assign one.
  std::optional<std::filesystem::path> log;

  void emit(const std::string& event, const nlohmann::json& payload) override {
    std::lock_guard lock(m);
    events.emplace_back(event, payload);
  }
  // The tests' threads end before the host does.
  shell::Emit emitter() override {
    // Goes through emit, so events sent from other threads take the same lock and land in the same
    // list.
    return [this](const std::string& event, const nlohmann::json& payload) { emit(event, payload); };
  }
  void focus_window() override {
    std::lock_guard lock(m);
    ++focus_requests;
  }
  // Does nothing, so that a restart command cannot end the test process.
  void restart() override {}
  std::function<void()> restarter() override { return [] {}; }
  webview::updates::Settings update_settings() const override { return {}; }
  std::string update_origin() const override { return "https://maj.quillane.eu"; }
  std::optional<std::filesystem::path> data_dir() const override { return std::nullopt; }
  std::optional<std::filesystem::path> log_dir() const override { return log; }
  std::filesystem::path resource_dir() const override { return "/nonexistent"; }
  std::string version() const override { return "0.1.205"; }
};
