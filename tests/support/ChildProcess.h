// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Runs part of a test in a forked child: as another user (permission checks do not bite root),
// or in a mount namespace of its own. The child hands back text through a pipe.

#include <functional>
#include <optional>
#include <string>

// Runs `body` in a child process and returns the text it returned; nothing when the child
// could not be started or did not end normally.
std::optional<std::string> RunInChild(const std::function<std::string()>& body);

// Makes the calling process user and group nobody (65534); false when it may not.
bool BecomeNobody();

// In a child: a mount namespace of its own whose mounts do not reach the system's; false when
// the system refuses (not root, or no namespaces in this container).
bool EnterPrivateMountNamespace();
