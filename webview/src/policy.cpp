// Navigation, window and permission policy: the main frame stays on the own scheme, sub-frames
// go only where the policy's frame-src allows, new windows are refused, permissions are denied
// except notifications for the own origin.
#include "impl.hpp"

#include <cstdio>

namespace webview {
namespace {

std::string origin_of(std::string_view uri) {
  const auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return std::string(uri);
  const auto path = uri.find_first_of("/?#", scheme_end + 3);
  return std::string(uri.substr(0, path));
}

bool is_own(std::string_view uri) { return origin_of(uri) == kOrigin; }

bool frame_allowed(const App::Impl& impl, std::string_view uri) {
  // A frame's own inline document. The main frame cannot be sent there; about:blank, which it
  // could, is refused (a frame starts on its empty document without asking).
  if (uri == "about:srcdoc") return true;
  // A link followed in a message body frame leaves its URL in this address; the page restores
  // the frame and acts on the link. Frames with no scripts cannot be told of clicks otherwise.
  if (uri.rfind("about:blank#quillane-link=", 0) == 0) return true;
  const std::string origin = origin_of(uri);
  for (const CspDirective& d : impl.config.csp) {
    if (d.name != "frame-src") continue;
    std::size_t pos = 0;
    while (pos < d.sources.size()) {
      std::size_t end = d.sources.find(' ', pos);
      if (end == std::string::npos) end = d.sources.size();
      if (d.sources.compare(pos, end - pos, origin) == 0) return true;
      pos = end + 1;
    }
  }
  return false;
}

void refuse(WebKitPolicyDecision* decision, const char* what, const char* uri) {
  std::fprintf(stderr, "[coque] %s refusée : %s\n", what, uri ? uri : "");
  webkit_policy_decision_ignore(decision);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // WebKit does not say here which frame navigates: own pages go anywhere, framed origins
      // pass and the response check below keeps them out of the main frame.
      // The page's own object URLs are let through for its downloads; as a main-frame
      // document they end as downloads below.
      if (uri && (is_own(uri) || is_own_blob(uri) || frame_allowed(*impl, uri))) {
        webkit_policy_decision_use(decision);
      } else {
        refuse(decision, "navigation", uri);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      refuse(decision, "nouvelle fenêtre", webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* resp = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(resp));
      if (webkit_response_policy_decision_is_main_frame_main_resource(resp) && uri && is_own_blob(uri)) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      if (webkit_response_policy_decision_is_main_frame_main_resource(resp) && !(uri && is_own(uri))) {
        refuse(decision, "navigation du cadre principal", uri);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

gboolean on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  const char* uri = webkit_web_view_get_uri(view);
  if (static_cast<App::Impl*>(data)->notifications && WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) && uri &&
      is_own(uri)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::fprintf(stderr, "[coque] nouvelle fenêtre refusée : %s\n", uri ? uri : "");
  return nullptr;
}

}  // namespace

void install_policies(App::Impl& impl, WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &impl);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), &impl);
  g_signal_connect(view, "create", G_CALLBACK(on_create), &impl);
}

}  // namespace webview
