// The page bridge's transport: one script message handler with reply. Every message is one JSON
// text carrying this run's secret; it is decoded into a closed set of cases or refused.
#include "impl.hpp"

#include <cstdio>
#include <cstring>

namespace webview {
namespace {

constexpr const char* kHandler = "quillane";

bool is_raw_answer(const nlohmann::json& value) {
  return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == kRawAnswerSubtype;
}

// The page's pending promise; settled once, on the main thread, whoever calls first.
// It may outlive the App (a task answering late): it holds only the App's liveness flag.
struct Pending {
  std::shared_ptr<bool> alive;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::atomic<bool> done{false};

  Pending(std::shared_ptr<bool> a, WebKitScriptMessageReply* r, JSCContext* c)
      : alive(std::move(a)), reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}

  void settle(support::Result<nlohmann::json> result) {
    if (done.exchange(true)) return;
    if (result.ok() && is_raw_answer(result.value())) {
      // The answer's text, whole, as raw_json_answer wrote it: handed to the engine as it stands.
      send(std::move(static_cast<std::vector<std::uint8_t>&>(result.value().get_binary())));
      return;
    }
    nlohmann::json answer = result.ok() ? nlohmann::json{{"ok", std::move(result).value()}}
                                        : nlohmann::json{{"err", result.error()}};
    send(js_literal(answer));
  }

  ~Pending() {
    if (!done.exchange(true)) send(js_literal(nlohmann::json{{"err", "la commande n'a pas répondu"}}));
    WebKitScriptMessageReply* r = reply;
    JSCContext* c = context;
    post_main([alive = alive, r, c] {
      if (!*alive) return;  // the web view is gone with the App: leave the rest to the exit
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    });
  }

 private:
  // The UTF-8 text of the answer, in any container of bytes; the engine makes its string from
  // them in one pass.
  template <typename Bytes>
  void send(Bytes text) {
    WebKitScriptMessageReply* r = webkit_script_message_reply_ref(reply);
    JSCContext* c = JSC_CONTEXT(g_object_ref(context));
    post_main([alive = alive, r, c, text = std::move(text)]() mutable {
      if (!*alive) return;
      // The bytes go to the engine, which may keep them as long as it likes.
      auto* held = new Bytes(std::move(text));
      GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(),
                                                 [](gpointer p) { delete static_cast<Bytes*>(p); }, held);
      JSCValue* v = jsc_value_new_string_from_bytes(c, bytes);
      g_bytes_unref(bytes);
      webkit_script_message_reply_return_value(r, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    });
  }
};

Reply make_reply(App::Impl& impl, WebKitScriptMessageReply* reply, JSCContext* context) {
  auto pending = std::make_shared<Pending>(impl.alive, reply, context);
  return [pending](support::Result<nlohmann::json> result) { pending->settle(std::move(result)); };
}

// Decodes the standard Base64 body of a bytes call.
std::optional<std::vector<std::uint8_t>> decode_body(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  for (char ch : text) {
    if (!(g_ascii_isalnum(ch) || ch == '+' || ch == '/' || ch == '=')) return std::nullopt;
  }
  gsize len = 0;
  guchar* raw = g_base64_decode(text.c_str(), &len);
  std::vector<std::uint8_t> out(raw, raw + len);
  g_free(raw);
  return out;
}

bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t k = 0; k < a.size(); ++k) diff |= static_cast<unsigned char>(a[k] ^ b[k]);
  return diff == 0;
}

void handle(App::Impl& impl, const std::string& text, Reply reply) {
  nlohmann::json msg = nlohmann::json::parse(text, nullptr, false);
  if (!msg.is_object() || !msg.contains("secret") || !msg["secret"].is_string() ||
      !same_secret(msg["secret"].get<std::string>(), impl.secret)) {
    std::fprintf(stderr, "[coque] message du pont refusé (secret absent ou faux)\n");
    reply(support::fail("message refusé"));
    return;
  }
  const std::string kind = msg.value("kind", "");
  if (kind == "invoke") {
    if (!msg.contains("cmd") || !msg["cmd"].is_string()) {
      reply(support::fail("message refusé"));
      return;
    }
    Invocation inv;
    inv.command = msg["cmd"].get<std::string>();
    inv.window_label = impl.config.window.label;
    if (msg.contains("body")) {
      auto body = msg["body"].is_string() ? decode_body(msg["body"].get<std::string>()) : std::nullopt;
      if (!body) {
        reply(support::fail("message refusé"));
        return;
      }
      inv.body = std::move(*body);
      if (msg.contains("headers") && msg["headers"].is_object()) {
        for (auto& [k, v] : msg["headers"].items()) {
          if (!v.is_string()) continue;
          std::string name = k;
          for (char& ch : name) ch = g_ascii_tolower(ch);
          inv.headers[name] = v.get<std::string>();
        }
      }
    } else if (msg.contains("args") && msg["args"].is_object()) {
      inv.args = std::move(msg["args"]);  // moved: a command may wipe a secret in place
    }
    const std::string name = inv.command;
    bool handled = false;
    if (impl.command_handler) handled = impl.command_handler(*impl.self, std::move(inv), reply);
    if (!handled) reply(support::fail("Command " + name + " not found"));
    return;
  }
  if (kind == "window" || kind == "webview") {
    const std::string op = msg.value("op", "");
    const nlohmann::json args = msg.contains("args") && msg["args"].is_array() ? msg["args"] : nlohmann::json::array();
    bool ok = true;
    std::string error;
    nlohmann::json value = impl.window_op(kind == "webview" ? "webview." + op : op, args, ok, error);
    if (ok) reply(std::move(value));
    else reply(support::fail(error));
    return;
  }
  reply(support::fail("message refusé"));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  Reply r = make_reply(*impl, reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    std::fprintf(stderr, "[coque] message du pont refusé (forme inattendue)\n");
    r(support::fail("message refusé"));
    return TRUE;
  }
  // A message can carry what the user typed (a card PIN, a password on its way to the secret
  // store): the raw texts are wiped once parsed rather than left in freed memory.
  char* text = jsc_value_to_string(value);
  std::string s = text ? text : "";
  if (text) explicit_bzero(text, std::strlen(text));
  g_free(text);
  handle(*impl, s, std::move(r));
  explicit_bzero(s.data(), s.size());
  return TRUE;
}

}  // namespace

void install_bridge(App::Impl& impl, WebKitUserContentManager* manager) {
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kHandler).c_str(),
                   G_CALLBACK(on_message), &impl);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandler, nullptr);
  // The bridge first and in the top frame only, then the plug-ins' scripts in their order.
  WebKitUserScript* bridge =
      webkit_user_script_new(bridge_script(impl.secret).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, bridge);
  webkit_user_script_unref(bridge);
  for (const PendingScript& s : impl.scripts) {
    WebKitUserScript* us = webkit_user_script_new(
        s.source.c_str(), s.all_frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, us);
    webkit_user_script_unref(us);
  }
}

}  // namespace webview
