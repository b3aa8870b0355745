#pragma once
// Accessibility guard. When no accessibility bridge is active in the process, the embedding hooks of
// the toolkit's AtkSocket and AtkPlug classes are removed before any web view can use them. Every
// function involved is looked up by name among the libraries already loaded; the shell does not
// link the accessibility toolkit.

namespace a11y_bridge {

// Main thread, once, during the build of the application and before any web view exists. Writes
// one line to standard error when it removed at least one hook; otherwise silent. Never fails: a
// missing symbol skips its step.
void proteger();

}  // namespace a11y_bridge
