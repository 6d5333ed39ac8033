// SPDX-License-Identifier: GPL-3.0-or-later

#include "tree/ProbeResultSink.h"

#include <QMetaObject>

// Carries batches of probe results to the receiver's event loop until Close nulls the pointer that
// Deliver checks.
ProbeResultSink::ProbeResultSink(QObject* receiver, Apply apply)
    : m_receiver(receiver), m_apply(std::move(apply))
{
}

void ProbeResultSink::Deliver(std::vector<ChildProbeResult> results)
{
    if (results.empty()) return;
    std::lock_guard guard(m_lock);
    if (!m_receiver) return;
    // The queued call owns the batch and a copy of the callback, so it can outlive this sink.
    QMetaObject::invokeMethod(
        m_receiver, [apply = m_apply, results = std::move(results)] { apply(results); },
        Qt::QueuedConnection);
}

void ProbeResultSink::Close()
{
    std::lock_guard guard(m_lock);
    m_receiver = nullptr;
}
