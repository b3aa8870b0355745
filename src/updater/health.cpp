// The launch health record "update-health.json": its path, its strict reader and its layout.
#include "updater/updater.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace updater {
namespace {

using nlohmann::json;

// One lock for every read–change–write of the record in this process: the rollback task writes
// from a worker while the main thread may write a confirmation or an exit refusal.
std::mutex& record_lock() {
  // Created on first use, which C++ guarantees to happen once even between threads. The mutex is
  // not recursive, so code that holds it must call read_unlocked and write_unlocked, not
  // read_health or write_health.
  static std::mutex m;
  return m;
}

// Builds the document like nlohmann's own DOM reader, but refuses a key given twice in one object
// (nlohmann's parser would keep the last one silently).
class StrictReader final : public nlohmann::json_sax<json> {
 public:
  json root;

  bool null() override { return put(json(nullptr)) != nullptr; }
  bool boolean(bool v) override { return put(json(v)) != nullptr; }
  bool number_integer(number_integer_t v) override { return put(json(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) override { return put(json(v)) != nullptr; }
  bool number_float(number_float_t v, const string_t&) override { return put(json(v)) != nullptr; }
  bool string(string_t& v) override { return put(json(std::move(v))) != nullptr; }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    json* top = stack_.back();
    // A member is stored as soon as its value begins, so this check sees the earlier keys of the
    // same object. For {"a":1,"a":2} the second "a" is found, and the false returned here stops
    // the parse.
    if (top->contains(k)) return false;
    key_ = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Stores a value where the parse stands: as the root when no container is open, at the end of an
  // open array, or under key_ in an open object. The address returned is what open() pushes for a
  // container.
  json* put(json v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    json* top = stack_.back();
    if (top->is_array()) {
      top->push_back(std::move(v));
      return &top->back();
    }
    // key_ is used here before the keys of a nested object can overwrite it: open() stores the
    // empty container first, and its members arrive afterwards.
    json& slot = (*top)[key_];
    slot = std::move(v);
    return &slot;
  }
  bool open(json v) {
    stack_.push_back(put(std::move(v)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }
  // The open containers, outermost first, as pointers into root. They stay valid because a
  // container receives no new element until the child above it is closed and popped, so a
  // push_back that moves an array's elements never moves an open one.
  std::vector<json*> stack_;
  std::string key_;
};

// An absent or null member gives none; another type makes the whole record unreadable.
bool optional_text(const json& object, const char* key, std::optional<std::string>& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Accepts a non-negative whole number up to max. With UINT32_MAX, 4294967295 passes and 4294967296
// is refused; 1.0 is refused as a floating-point value. When the number is too large, out is
// already overwritten, so a caller must not use it after a false.
bool unsigned_in(const json& v, std::uint64_t max, std::uint64_t& out) {
  if (!v.is_number_unsigned()) return false;  // negative numbers and fractions are other types
  out = v.get<std::uint64_t>();
  return out <= max;
}

std::optional<ExitRefusals> read_refusals(const json& v) {
  if (!v.is_object()) return std::nullopt;
  // The keys must be known to be present before the reads below, because operator[] on a const
  // json object has undefined behaviour for a missing key.
  for (const char* key : {"consecutive", "version", "cause", "at", "alert"}) {
    if (!v.contains(key)) return std::nullopt;
  }
  ExitRefusals r;
  std::uint64_t n = 0;
  if (!unsigned_in(v["consecutive"], UINT32_MAX, n)) return std::nullopt;
  r.consecutive = static_cast<std::uint32_t>(n);
  if (!v["version"].is_string() || !v["cause"].is_string() || !v["alert"].is_boolean()) return std::nullopt;
  r.version = v["version"].get<std::string>();
  r.cause = v["cause"].get<std::string>();
  if (!unsigned_in(v["at"], UINT64_MAX, r.at)) return std::nullopt;
  r.alert = v["alert"].get<bool>();
  return r;
}

nlohmann::ordered_json refusals_value(const ExitRefusals& r) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["consecutive"] = r.consecutive;
  o["version"] = r.version;
  o["cause"] = r.cause;
  o["at"] = r.at;
  o["alert"] = r.alert;
  return o;
}

// To be called with record_lock held. A missing directory, a file that cannot be opened, a read
// error and a refused text all give the default record; it has no installed_version, so the launch
// check then starts counting from 1.
UpdateHealth read_unlocked(const App& app) {
  const auto path = health_file_path(app);
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  if (!in) return {};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return {};
  return parse_health(text).value_or(UpdateHealth{});
}

void write_unlocked(const App& app, const UpdateHealth& record) {
  const auto path = health_file_path(app);
  if (!path) return;
  // The text is built completely before O_TRUNC empties the old file.
  const std::string text = health_text(record);
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  std::size_t done = 0;
  // write may take less than it was given, so the loop goes on from done: if 50 of 200 bytes went
  // out, the next call starts at byte 50. An interrupted call is repeated; another error ends the
  // loop without a report.
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  ::close(fd);
}

}  // namespace

support::Result<std::filesystem::path> health_file_path(const App& app) {
  if (!app.data_dir) return support::fail("répertoire des données de l'application introuvable");
  std::error_code ec;
  std::filesystem::create_directories(*app.data_dir, ec);
  if (ec) return support::fail(ec.message());
  return *app.data_dir / HEALTH_FILE;
}

std::optional<UpdateHealth> parse_health(std::string_view text) {
  StrictReader reader;
  try {
    // The last argument asks for the whole text to be one JSON value: white space around it
    // passes, other text after it does not.
    if (!json::sax_parse(text, &reader, json::input_format_t::json, true)) return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  const json& doc = reader.root;
  if (!doc.is_object()) return std::nullopt;
  UpdateHealth h;
  if (!optional_text(doc, "installed_version", h.installed_version)) return std::nullopt;
  const auto healthy = doc.find("confirmed_healthy");
  // This member and boot_attempts are required, while the two version texts and exit_refusals may
  // be absent or null. Keys that are not looked up here are ignored.
  if (healthy == doc.end() || !healthy->is_boolean()) return std::nullopt;
  h.confirmed_healthy = healthy->get<bool>();
  const auto attempts = doc.find("boot_attempts");
  std::uint64_t n = 0;
  if (attempts == doc.end() || !unsigned_in(*attempts, UINT32_MAX, n)) return std::nullopt;
  h.boot_attempts = static_cast<std::uint32_t>(n);
  if (const auto it = doc.find("exit_refusals"); it != doc.end() && !it->is_null()) {
    h.exit_refusals = read_refusals(*it);
    if (!h.exit_refusals) return std::nullopt;
  }
  if (!optional_text(doc, "rolled_back_from", h.rolled_back_from)) return std::nullopt;
  return h;
}

std::string health_text(const UpdateHealth& record) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["installed_version"] = record.installed_version ? nlohmann::ordered_json(*record.installed_version) : nullptr;
  o["confirmed_healthy"] = record.confirmed_healthy;
  o["boot_attempts"] = record.boot_attempts;
  o["exit_refusals"] = record.exit_refusals ? refusals_value(*record.exit_refusals) : nullptr;
  o["rolled_back_from"] = record.rolled_back_from ? nlohmann::ordered_json(*record.rolled_back_from) : nullptr;
  // The false leaves letters such as é unescaped, and the replace handler substitutes invalid
  // UTF-8, where the default handler would throw.
  return o.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string exit_refusals_text(const ExitRefusals& r) {
  return refusals_value(r).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

UpdateHealth read_health(const App& app) {
  std::lock_guard lock(record_lock());
  return read_unlocked(app);
}

void write_health(const App& app, const UpdateHealth& record) {
  std::lock_guard lock(record_lock());
  write_unlocked(app, record);
}

// The lock covers the read, the callback and the write, so two changes in this process cannot
// overwrite each other. The callback must not call read_health, write_health or change_health,
// because its thread already holds the lock they wait for.
void change_health(const App& app, const std::function<bool(UpdateHealth&)>& change) {
  std::lock_guard lock(record_lock());
  UpdateHealth record = read_unlocked(app);
  if (change(record)) write_unlocked(app, record);
}

}  // namespace updater
