/*
 * EnablePrivilege succeeds for a privilege the process holds and returns false for one it lacks or
 * an unknown name.
 */
#include <gtest/gtest.h>

#include "common/privilege.h"

TEST(EnablePrivilege, HeldPrivilegeIsEnabled) { EXPECT_TRUE(EnablePrivilege(L"SeCreateGlobalPrivilege")); }

TEST(EnablePrivilege, PrivilegeNotHeldIsFalse) { EXPECT_FALSE(EnablePrivilege(L"SeCreateTokenPrivilege")); }

TEST(EnablePrivilege, UnknownNameIsFalse) { EXPECT_FALSE(EnablePrivilege(L"SeNoSuchPrivilege")); }
