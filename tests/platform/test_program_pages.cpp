// Letting go of the program's mapped pages: what was only read comes back unchanged at its next
// use, and nothing the process wrote into its loaded objects is lost.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/allocator.h"

using namespace tamsindor;

namespace {

int answerOne() { return 1; }
int answerTwo() { return 2; }

// Pointers the loader fills in at start-up and then makes read-only: pages the process wrote.
int (*const kAnswers[])() = {answerOne, answerTwo};
std::size_t (*const kLength)(const char*) = std::strlen;

// Read-only data in the program's own file.
alignas(4096) const unsigned char kPattern[2 * 4096] = {7, 7, 7, 7};

// Mapped file pages this process holds, in kB.
long mappedFileKb() {
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return -1;
  long total = 0;
  bool file = false;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    const QList<QByteArray> words = line.simplified().split(' ');
    if (!words.isEmpty() && words[0].contains('-') && !words[0].endsWith(':'))
      file = words.size() >= 6 && words[5].startsWith('/');
    else if (file && line.startsWith("Rss:"))
      total += words.value(1).toLong();
  }
  return total;
}

// Text drawn with the toolkit: code, tables and font files that a release lets go of.
QByteArray drawnText() {
  QImage image(240, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Focus 87 · Deep work"));
  painter.end();
  return QCryptographicHash::hash(
      QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()),
      QCryptographicHash::Sha256);
}

}  // namespace

TEST(ProgramPages, ReleasedPagesComeBackUnchangedAtTheirNextUse) {
  const QByteArray before = drawnText();
  const long heldBefore = mappedFileKb();
  ASSERT_GT(heldBefore, 0);

  EXPECT_GT(releaseMappedProgramPages(), 0u);
  EXPECT_LT(mappedFileKb(), heldBefore - 1024) << "the toolkit's pages are still held";

  EXPECT_EQ(drawnText(), before);
  EXPECT_EQ(kAnswers[0](), 1);
  EXPECT_EQ(kAnswers[1](), 2);
  EXPECT_EQ(kLength("pages"), 5u);
  EXPECT_EQ(kPattern[0], 7);
}

TEST(ProgramPages, PagesTheProcessWroteAreKept) {
  // A page of read-only data the process changed (as a debugger's breakpoint does): the change
  // is the process's own copy and must outlive the release.
  const long pageSize = sysconf(_SC_PAGESIZE);
  auto* page = const_cast<unsigned char*>(kPattern);
  ASSERT_EQ(reinterpret_cast<std::uintptr_t>(page) % pageSize, 0u);
  ASSERT_EQ(mprotect(page, pageSize, PROT_READ | PROT_WRITE), 0);
  *static_cast<volatile unsigned char*>(page + 1) = 42;
  ASSERT_EQ(mprotect(page, pageSize, PROT_READ), 0);

  releaseMappedProgramPages();

  const volatile unsigned char* pattern = kPattern;
  EXPECT_EQ(pattern[1], 42);
  EXPECT_EQ(pattern[0], 7);
  EXPECT_EQ(kAnswers[1](), 2);
}

TEST(ProgramPages, ThreadsRunningThroughAReleaseSeeTheSameCodeAndData) {
  const QByteArray expected = drawnText();
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<int> rounds{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) {
    workers.emplace_back([&] {
      while (!stop.load()) {
        if (drawnText() != expected || kAnswers[0]() != 1 || kLength("abc") != 3) ++wrong;
        ++rounds;
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    releaseMappedProgramPages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  while (rounds.load() < 30) std::this_thread::yield();
  stop = true;
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(wrong.load(), 0);
}
