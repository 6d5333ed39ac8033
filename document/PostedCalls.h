// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Calls a worker posts to the user-interface thread: queued to a context object while it lives,
// dropped once it has gone, so that a worker outliving the window (or a reset) posts nowhere.
//
// Threading: Post from any thread; the context is made and destroyed on the user-interface
// thread, where the posted calls run.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

struct PostedCallsMailbox {
    std::mutex lock;
    QObject* context = nullptr;

    void Post(std::function<void()> call)
    {
        std::lock_guard guard(lock);
        if (context) QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
    }
};

class PostedCallsContext : public QObject {
public:
    PostedCallsContext() : mailbox(std::make_shared<PostedCallsMailbox>())
    {
        mailbox->context = this;
    }
    ~PostedCallsContext() override
    {
        std::lock_guard guard(mailbox->lock);
        mailbox->context = nullptr;
    }
    const std::shared_ptr<PostedCallsMailbox> mailbox;
};
