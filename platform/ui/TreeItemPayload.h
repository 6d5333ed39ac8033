#pragma once
// The record a program attaches to each item of a TreeControl. The item owns it: it is released
// with the item, whichever way the item goes.

class TreeItemPayload {
public:
    virtual ~TreeItemPayload() = default;
};
