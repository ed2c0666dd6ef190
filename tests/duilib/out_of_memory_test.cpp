// Memory that runs out while a skin, a language file or a picture is read
// counts as a damaged file: nothing of it is used, one line says so, and
// nothing is thrown at the caller, whichever allocation fails. Every
// allocation of this program goes through a count that makes a chosen one
// fail: the kit's own, and zlib's while a picture or an archive entry is
// inflated (the kit hands zlib allocator functions that use it). Not counted
// are GDI+'s and Windows' own heaps, which no replaced operator new reaches.
#include <windows.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "common/logger.h"
#include "lib_src/duilib/UIInflate.h"
#include "lib_src/duilib/UILog.h"
#include "lib_src/duilib/UIlib.h"
#include "tests/duilib/test_support.h"

namespace {

// Counted down by every allocation while above zero; the allocation that
// brings it to zero fails. Only the test's thread arms it.
volatile LONG g_untilFailure = 0;

void* Allocate(std::size_t size) {
  if (::InterlockedCompareExchange(&g_untilFailure, 0, 0) > 0 &&
      ::InterlockedDecrement(&g_untilFailure) == 0) {
    throw std::bad_alloc();
  }
  void* memory = std::malloc(size != 0 ? size : 1);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using DuiLib::CLanguageTable;

// Counted without memory of its own: the sink runs while memory is short.
size_t g_outOfMemoryLines = 0;

void CountOutOfMemoryLines(const wchar_t* line) {
  if (std::wcsstr(line, L"out of memory") != nullptr) ++g_outOfMemoryLines;
}

// Runs `attempt` after `prepare` with its first allocation failing, then
// with its second, and so on, until it makes all of them; `check` looks at
// each outcome (whether an allocation failed, what the attempt returned).
// Returns how many allocations a whole attempt makes.
long FailEachAllocationInTurn(const std::function<void()>& prepare, const std::function<bool()>& attempt,
                              const std::function<void(bool failed, bool result)>& check) {
  DuiLib::KitLog();  // made once, before memory runs short
  SetDebugSinkForTest(&CountOutOfMemoryLines);
  long failing = 1;
  for (;; ++failing) {
    prepare();
    g_outOfMemoryLines = 0;
    bool result = false;
    bool thrown = false;
    ::InterlockedExchange(&g_untilFailure, failing);
    try {
      result = attempt();
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    const bool failed = ::InterlockedExchange(&g_untilFailure, 0) == 0;
    SCOPED_TRACE("allocation " + std::to_string(failing) + " failing");
    if (thrown) {
      ADD_FAILURE() << "std::bad_alloc reached the caller";
      break;
    }
    check(failed, result);
    if (!failed) break;
  }
  SetDebugSinkForTest(nullptr);
  return failing - 1;
}

// zlib's memory is taken through the count: when it runs short the
// inflate says so as every other allocation does, and a later one works.
TEST(OutOfMemoryTest, ZlibTakesItsMemoryThroughTheCount) {
  const std::string text(4096, 'q');
  uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
  std::string packed(packedSize, '\0');
  ASSERT_EQ(Z_OK, compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                           reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size())));
  std::string out(text.size(), '\0');
  const auto inflateAll = [&] {
    return DuiLib::InflateExactly(reinterpret_cast<const uint8_t*>(packed.data()), packedSize,
                                  DuiLib::DeflateWrap::kZlib, reinterpret_cast<uint8_t*>(&out[0]),
                                  out.size());
  };
  ::InterlockedExchange(&g_untilFailure, 1);
  EXPECT_THROW(inflateAll(), std::bad_alloc);
  EXPECT_EQ(0, ::InterlockedExchange(&g_untilFailure, 0)) << "zlib took no counted memory";
  EXPECT_TRUE(inflateAll());
  EXPECT_EQ(text, out);
}

std::wstring Text(const wchar_t* id) {
  const std::wstring* text = CLanguageTable::Find(id);
  return text ? *text : L"<none>";
}

// From the folder, and from the archive, where the file is deflated.
TEST(OutOfMemoryTest, ALanguageFileLoadsWholeOrNotAtAll) {
  for (const bool archive : {false, true}) {
    SCOPED_TRACE(archive ? "from the archive" : "from the folder");
    if (archive) {
      DuiLib::CResourceSource::SetResourcePath(uikit_test::TestDir());
      ASSERT_TRUE(DuiLib::CResourceSource::SetResourceZip(L"res.zip"));
    } else {
      uikit_test::UseSkinFolder();
    }
    const std::wstring file = L"language\\en_US.xml";  // made before any allocation fails
    const long allocations = FailEachAllocationInTurn(
        [] {
          CLanguageTable::Clear();
          CLanguageTable::LoadXml("<Language><Text id='TXT_KEPT' value='kept'/></Language>");
        },
        [&file] { return CLanguageTable::LoadFile(file); },
        [](bool failed, bool loaded) {
          EXPECT_EQ(L"kept", Text(L"TXT_KEPT"));
          EXPECT_EQ(loaded ? L"Hello" : L"<none>", Text(L"TXT_HELLO"));
          if (!loaded) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(1u, g_outOfMemoryLines);
          }
        });
    EXPECT_GT(allocations, 10);
  }
  uikit_test::UseSkinFolder();
  CLanguageTable::Clear();
}

TEST(OutOfMemoryTest, ASkinIsBuiltWholeOrNotAtAll) {
  uikit_test::UseSkinFolder();
  std::unique_ptr<DuiLib::CPaintManagerUI> manager;
  std::unique_ptr<DuiLib::CControlUI> root;
  const long allocations = FailEachAllocationInTurn(
      [&] {
        root.reset();
        manager = std::make_unique<DuiLib::CPaintManagerUI>();
      },
      [&] {
        root.reset(DuiLib::CDialogBuilder().Create(L"test_window.xml", nullptr, manager.get()));
        return root != nullptr;
      },
      [&](bool failed, bool built) {
        if (built) {
          EXPECT_NE(nullptr, manager->FindSubControlByName(root.get(), L"filler")) << "the whole tree";
        } else {
          EXPECT_TRUE(failed);
          EXPECT_EQ(1u, g_outOfMemoryLines);
        }
      });
  EXPECT_GT(allocations, 100);
  root.reset();
  manager.reset();
}

TEST(OutOfMemoryTest, AnImageIsDecodedOrRefused) {
  uikit_test::UseSkinFolder();
  const std::wstring name = L"img/red.png";
  std::unique_ptr<DuiLib::CPaintManagerUI> manager;
  const long allocations =
      FailEachAllocationInTurn([&] { manager = std::make_unique<DuiLib::CPaintManagerUI>(); },
                               [&] { return manager->GetImage(name) != nullptr; },
                               [&](bool failed, bool decoded) {
                                 if (!decoded) {
                                   EXPECT_TRUE(failed);
                                   EXPECT_EQ(1u, g_outOfMemoryLines);
                                 }
                               });
  // The file's bytes, the chunks' data, the rows, zlib's state, the pixels
  // and the bitmap's own: each of them fails in its turn.
  EXPECT_GT(allocations, 5);
  manager.reset();
}

}  // namespace
