// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/fs/SubtreeListing.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "platform/fs/FolderWalk.h"

namespace {

constexpr unsigned kMaxThreads = 16;

// A folder while it is walked: its listing so far and, for each name, the folder the walk
// entered for it (null: not entered). Touched by the thread that lists it until its subtree is
// done, when its listing takes in its children's.
struct ListedFolder : WalkFolder {
    std::string name;  // in the parent; the top: its path
    SubtreeListing listing;
    std::vector<std::unique_ptr<ListedFolder>> entered;
};

ListedFolder& AsListed(WalkFolder& folder)
{
    return static_cast<ListedFolder&>(folder);
}

const ListedFolder& AsListed(const WalkFolder& folder)
{
    return static_cast<const ListedFolder&>(folder);
}

WalkPolicy ListingPolicy(bool includeDotFolders, unsigned threads)
{
    WalkPolicy policy;
    policy.threads = threads;
    policy.includeDotFolders = includeDotFolders;
    // The tree lists a folder whatever it is mounted on: so does this.
    policy.crossMounts = true;
    policy.listKernelTop = true;
    policy.foldersOnly = true;
    return policy;
}

// Each folder's subfolders by name. A subfolder the walk does not enter on a kernel's pseudo
// file system or a mount the walk reaches another way is named and left to be listed by its
// path; a bind mount of an ancestor is named and lists nothing, or expanding everything below
// it would never end.
class SubtreeVisitor final : public FolderVisitor {
public:
    bool ThreadStarts(unsigned) override { return true; }
    bool StopRequested() const override { return false; }
    bool WaitAbandoned() const override { return false; }
    const std::string& NameOf(const WalkFolder& folder) const override
    {
        return AsListed(folder).name;
    }
    std::string PathOf(const WalkFolder& folder) const override
    {
        std::vector<const std::string*> names;
        const WalkFolder* f = &folder;
        for (; f->parent; f = f->parent) names.push_back(&AsListed(*f).name);
        std::string path = AsListed(*f).name;
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            path.append(**name).push_back('/');
        return path;
    }

    void TopStatus(WalkFolder&, const struct stat&) override {}
    void TopOnKernelFileSystem(WalkFolder&) override {}
    void BeforeListing(WalkFolder&) override {}
    void BeginListing(WalkFolder& folder, unsigned) override
    {
        AsListed(folder).listing.opened = true;
    }
    void EndListing(WalkFolder&, unsigned) override {}
    void File(WalkFolder&, const char*, const struct stat&, unsigned) override {}
    WalkFolder* Subfolder(WalkFolder& folder, const char* name, const struct stat&,
                          unsigned) override
    {
        ListedFolder& parent = AsListed(folder);
        auto child = std::make_unique<ListedFolder>();
        child->name = name;
        Name(parent, name);
        parent.entered.back() = std::move(child);
        return parent.entered.back().get();
    }
    void BatchEnded(WalkFolder&, unsigned) override {}
    void FoldersFound() override {}
    void Skipped(WalkFolder& folder, const char* name, const struct stat&, int) override
    {
        Name(AsListed(folder), name).entered = false;
    }
    void Loop(WalkFolder& folder, const char* name, const struct stat&, const WalkFolder&) override
    {
        Name(AsListed(folder), name);
    }
    void OtherMount(WalkFolder& folder, const char* name, const struct stat&) override
    {
        Name(AsListed(folder), name).entered = false;
    }
    void Unreadable(WalkFolder&, int) override {}

    void SubtreeDone(WalkFolder& folder, bool) override
    {
        ListedFolder& done = AsListed(folder);
        // Room for every name was made as it came: nothing here allocates.
        for (size_t i = 0; i < done.entered.size() && i < done.listing.below.size(); ++i)
            if (done.entered[i]) done.listing.below[i] = std::move(done.entered[i]->listing);
        done.entered.clear();
    }

private:
    // A name and the room for its listing; the subfolder the walk enters for it comes after.
    static SubtreeListing& Name(ListedFolder& parent, const char* name)
    {
        parent.listing.names.emplace_back(name);
        parent.listing.below.emplace_back();
        parent.entered.emplace_back();
        return parent.listing.below.back();
    }
};

// False when it ran short of memory.
bool ListSubtree(const std::string& root, bool includeDotFolders, unsigned threads,
                 SubtreeListing& listing)
{
    SubtreeVisitor visitor;
    FolderWalk walk(visitor, ListingPolicy(includeDotFolders, threads));
    ListedFolder top;
    top.name = root;
    // The top is freed here, not by the walk: its listing is the caller's.
    if (!walk.Run(root, &top)) return false;
    listing = std::move(top.listing);
    return !walk.RanShort();
}

}  // namespace

bool ListSubtrees(const std::vector<std::string>& roots, bool includeDotFolders,
                  std::vector<SubtreeListing>& listings, unsigned threads)
{
    listings.assign(roots.size(), SubtreeListing());
    if (threads == 0) threads = std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    bool complete = true;
    for (size_t i = 0; i < roots.size() && complete; ++i)
        complete = ListSubtree(roots[i], includeDotFolders, threads, listings[i]);
    return complete;
}
