// The one owner template: each valid value is freed exactly once, whatever
// path it leaves by, and the traits decide what counts as nothing held. Then
// the same on real handles and keys.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <vector>

#include "common/scoped_handle.h"
#include "common/scoped_key.h"
#include "common/scoped_owner.h"

namespace {

std::vector<int> g_freed;

// 0 is "nothing held" and negative values are invalid too, as
// INVALID_HANDLE_VALUE is beside null for kernel handles.
struct CountingTraits {
  using Value = int;
  // Zero is what an empty owner holds and what get returns after Take.
  static int InvalidValue() { return 0; }
  // Negative values are invalid too, so an owner of -1 frees nothing.
  static bool IsValid(int value) { return value > 0; }
  // Records each freed value in order, so a case can check both which values were freed and when.
  static void Free(int value) { g_freed.push_back(value); }
};
using Owner = ScopedOwner<CountingTraits>;

// steps runs its owners to the end of their scope, and freed lists the values Free must see, in
// order.
struct OwnerCase {
  const char* name;
  std::function<void()> steps;
  std::vector<int> freed;
};

TEST(ScopedOwnerTest, EachValidValueIsFreedOnce) {
  const OwnerCase cases[] = {
      {"scope end", [] { Owner owner(3); }, {3}},
      {"empty owner", [] { Owner owner; }, {}},
      {"second invalid value", [] { Owner owner(-1); }, {}},
      {"reset to another",
       [] {
         Owner owner(3);
         owner.reset(4);
       },
       {3, 4}},
      {"reset to nothing",
       [] {
         Owner owner(3);
         owner.reset();
         EXPECT_FALSE(owner.is_valid());
       },
       {3}},
      {"reset to the same value",
       [] {
         Owner owner(3);
         // Resetting to the value already held neither frees it early nor frees it twice; it is
         // freed once, at scope end.
         owner.reset(3);
       },
       {3}},
      {"take lets go unfreed",
       [] {
         Owner owner(3);
         EXPECT_EQ(3, owner.Take());
         EXPECT_FALSE(owner.is_valid());
         EXPECT_EQ(0, owner.get());
       },
       {}},
      {"move construction",
       [] {
         Owner from(3);
         Owner to(std::move(from));
         EXPECT_FALSE(from.is_valid());
       },
       {3}},
      {"move assignment frees the old value first",
       [] {
         Owner from(3);
         Owner to(5);
         // The old 5 is freed at the assignment and the moved 3 at scope end, giving 5 then 3.
         to = std::move(from);
         EXPECT_EQ(3, to.get());
       },
       {5, 3}},
      {"self move keeps the value",
       [] {
         Owner owner(3);
         Owner& same = owner;
         // A self move neither frees the value nor drops it.
         owner = std::move(same);
         EXPECT_EQ(3, owner.get());
       },
       {3}},
      {"out frees first, then owns what it receives",
       [] {
         // out() frees 3 when called. The owner then holds the 7 written through the pointer and
         // frees it at scope end.
         Owner owner(3);
         *owner.out() = 7;
       },
       {3, 7}},
  };
  for (const OwnerCase& c : cases) {
    // Cleared per case so that each case compares only its own frees.
    g_freed.clear();
    c.steps();
    EXPECT_EQ(c.freed, g_freed) << c.name;
  }
}

bool IsOpenHandle(HANDLE handle) {
  DWORD flags = 0;
  // GetHandleInformation fails on a handle that is no longer open.
  return ::GetHandleInformation(handle, &flags) != FALSE;
}

TEST(ScopedOwnerTest, KernelHandlesCloseOnResetAndStayOpenWhenTaken) {
  EXPECT_FALSE(ScopedHandle(INVALID_HANDLE_VALUE).is_valid());
  EXPECT_FALSE(ScopedHandle().is_valid());

  ScopedHandle closed(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(closed.is_valid());
  const HANDLE closedValue = closed.get();
  closed.reset();
  // reset must have closed the event, not merely forgotten it.
  EXPECT_FALSE(IsOpenHandle(closedValue));

  HANDLE taken = nullptr;
  {
    ScopedHandle owner(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Take hands the handle back without closing it, so the caller must close it, as done below.
    taken = owner.Take();
  }
  EXPECT_TRUE(IsOpenHandle(taken));
  EXPECT_TRUE(::CloseHandle(taken));
}

TEST(ScopedOwnerTest, RegistryKeysArriveThroughOut) {
  ScopedKey key;
  // out() lets RegOpenKeyExW write the opened key straight into the owner.
  ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.out()));
  EXPECT_TRUE(key.is_valid());
  DWORD subKeys = 0;
  EXPECT_EQ(ERROR_SUCCESS, ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  key.reset();
  EXPECT_FALSE(key.is_valid());
}

}  // namespace
