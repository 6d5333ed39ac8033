#pragma once
// What the statistics document asks of whoever shows it: the window, or kestova-scan.
//
// Threading: ShowMessage is called on the thread that called the document (the user-interface
// thread). The cursor calls come from scan threads: an implementation must hand them to its
// user-interface thread without blocking, and must stay callable for as long as a scan of any
// session may run (the document shares ownership of the host with its sessions' workers).

#include <string_view>

class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    // A message box with an OK button and the program's caption.
    virtual void ShowMessage(std::string_view text) = 0;
    // The busy-while-working cursor, for the time a scan runs; calls nest.
    virtual void BeginBusyCursor() = 0;
    virtual void EndBusyCursor() = 0;
};
