// Every cache in this test program works in a temporary folder: the user's real knob cache is
// never read or written.
#include "TestFolders.h"

#include "render/CacheRoot.h"

namespace
{
struct CacheRootGuard
{
    CacheRootGuard() { kl24::knob::setCacheRootOverride (folder.get()); }
    ~CacheRootGuard() { kl24::knob::setCacheRootOverride ({}); }

    kl24::test::TemporaryFolder folder;
};

const CacheRootGuard guard;
} // namespace
