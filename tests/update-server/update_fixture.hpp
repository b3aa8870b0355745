#pragma once
// For the update tests: a loopback HTTPS server whose answers the test sets (update_server.py),
// with a certificate authority made here by openssl; a loopback CONNECT proxy; and packages signed
// with Debian's minisign and the build's test key. Test code only.
#include "support/testing.hpp"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace update_fixture {

namespace fs = std::filesystem;

inline bool sh(const std::string& command) { return std::system(command.c_str()) == 0; }

inline std::string base64_file(const fs::path& p) {
  std::string out;
  FILE* f = ::popen(("base64 -w0 '" + p.string() + "'").c_str(), "r");
  if (f == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  ::pclose(f);
  return out;
}

// A child process that prints its port on its first output line.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::close(fds[1]);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string line;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) throw std::runtime_error("server did not start: " + argv[1]);
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Makes `ca.pem`/`ca.key` and a server certificate for 127.0.0.1 in `dir`.
inline void make_pki(const fs::path& dir) {
  const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
  const std::string in = "cd '" + dir.string() + "' && ";
  std::ofstream(dir / "server.ext") << "subjectAltName=IP:127.0.0.1\n";
  if (!sh(in + "openssl req -x509 " + ec +
          " -keyout ca.key -out ca.pem -days 2 -subj /CN=essai-ca -addext basicConstraints=critical,CA:TRUE"
          " -addext keyUsage=critical,keyCertSign >/dev/null 2>&1") ||
      !sh(in + "openssl req " + ec + " -keyout server.key -out server.csr -subj /CN=127.0.0.1 >/dev/null 2>&1") ||
      !sh(in + "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out server.pem"
               " -extfile server.ext >/dev/null 2>&1")) {
    throw std::runtime_error("openssl");
  }
}

class Server {
 public:
  explicit Server(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir_);
    make_pki(dir_);
    std::ofstream(dir_ / "routes.json") << "{}";
    child_ = std::make_unique<Child>(std::vector<std::string>{PYTHON3, UPDATE_SERVER, (dir_ / "routes.json").string(),
                                                              (dir_ / "requests.log").string(),
                                                              (dir_ / "server.pem").string(),
                                                              (dir_ / "server.key").string()});
  }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(child_->port()); }
  std::string ca_file() const { return (dir_ / "ca.pem").string(); }
  void route(const std::string& path, nlohmann::json rule) {
    routes_[path] = std::move(rule);
    std::ofstream(dir_ / "routes.json.new") << routes_.dump();
    fs::rename(dir_ / "routes.json.new", dir_ / "routes.json");
  }
  void clear_routes() {
    routes_ = nlohmann::json::object();
    route("/", nullptr);
  }
  // The requests so far: {"path", "headers": [[name, value], ...]}.
  std::vector<nlohmann::json> requests() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir_ / "requests.log");
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : requests()) out.push_back(r["path"]);
    return out;
  }
  void forget_requests() { fs::remove(dir_ / "requests.log"); }

 private:
  fs::path dir_;
  std::unique_ptr<Child> child_;
  nlohmann::json routes_ = nlohmann::json::object();
};

class Proxy {
 public:
  explicit Proxy(const fs::path& log) : log_(log), child_({PYTHON3, CONNECT_PROXY, log.string()}) {}
  std::string url() const { return "http://127.0.0.1:" + std::to_string(child_.port()); }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  fs::path log_;
  Child child_;
};

// Signs `file` with the build's test key (or `key`); `extra` are further minisign options, as
// "-t 'version:0.1.300'" or "-l". Returns the Base64 of the signature file.
inline std::string sign(const fs::path& file, const std::string& extra = "", const std::string& key = UPDATE_TEST_KEY) {
  const fs::path sig = file.string() + ".minisig";
  fs::remove(sig);
  if (!sh("minisign -S -s '" + key + "' -m '" + file.string() + "' -x '" + sig.string() + "' " + extra +
          " >/dev/null 2>&1 </dev/null")) {
    throw std::runtime_error("minisign");
  }
  return base64_file(sig);
}

// The test key's public-key file as the settings hold it.
inline std::string test_pubkey() { return base64_file(UPDATE_TEST_PUB); }

// A fresh key pair made here (another signer); its secret key path.
inline std::string other_key(const fs::path& dir) {
  fs::create_directories(dir);
  const std::string key = (dir / "other.key").string();
  if (!sh("minisign -G -W -f -p '" + (dir / "other.pub").string() + "' -s '" + key + "' >/dev/null 2>&1")) {
    throw std::runtime_error("minisign -G");
  }
  return key;
}

}  // namespace update_fixture
