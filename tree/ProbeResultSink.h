// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where child-probe workers hand their results to the folder tree.
//
// Threading: Deliver may be called from any thread and never waits for the user-interface
// thread: it posts a queued call to the receiver. Close is called on the user-interface thread
// when the receiver goes away. Deliver posts while holding the lock that Close takes, so the
// receiver cannot be destroyed between the check and the post; a call already posted to it is
// dropped by Qt with the receiver.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct ChildProbeResult {
    uint64_t itemId;
    bool hasSubfolder;
};

class ProbeResultSink {
public:
    using Apply = std::function<void(const std::vector<ChildProbeResult>&)>;

    // `apply` runs on the receiver's thread, only while the receiver exists.
    ProbeResultSink(QObject* receiver, Apply apply);

    void Deliver(std::vector<ChildProbeResult> results);
    void Close();

private:
    std::mutex m_lock;
    QObject* m_receiver;
    Apply m_apply;
};
