// The queue on disk: durable names and contents, order across runs, the lock,
// and leftovers that are not ours.

#include "share/share_queue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace kvt {
namespace {

using fixtures::TempFolder;

std::vector<std::string> DrainBodies(ShareQueue& queue) {
  std::vector<std::string> bodies;
  while (!queue.Empty()) {
    if (std::optional<std::string> body = queue.Front()) {
      bodies.push_back(*body);
      EXPECT_FALSE(queue.RemoveFront());
    }
  }
  return bodies;
}

TEST(ShareQueueFolder, FollowsTheDataFolderOfTheUser) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/data", "/home/ham", "/data/zevorin-kvt/share-queue"},
      {nullptr, "/home/ham", "/home/ham/.local/share/zevorin-kvt/share-queue"},
      {"", "/home/ham", "/home/ham/.local/share/zevorin-kvt/share-queue"},
      {"relative/data", "/home/ham", "/home/ham/.local/share/zevorin-kvt/share-queue"},
      {"/data", nullptr, "/data/zevorin-kvt/share-queue"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const auto& [xdg, home, folder] : cases) {
    EXPECT_EQ(ShareQueueFolder(xdg, home), folder) << (xdg ? xdg : "(unset)") << " " << (home ? home : "(unset)");
  }
}

TEST(ShareQueue, StoresEachFrameAsAFileAndFindsThemAgainOldestFirst) {
  TempFolder temp;
  const std::string folder = temp.File("data/zevorin-kvt/share-queue");  // made as needed
  {
    ShareQueue queue(folder);
    EXPECT_TRUE(queue.Empty());
    for (const char* body : {"a=1", "b=2", "c=3"}) EXPECT_FALSE(queue.Add(body));
    EXPECT_EQ(queue.Size(), 3u);
  }
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"0000000000000001.frame", "0000000000000002.frame", "0000000000000003.frame"}));
  EXPECT_EQ(temp.Read("data/zevorin-kvt/share-queue/0000000000000002.frame"), "zevorin-kvt shared frame 1\nb=2\n");

  ShareQueue again(folder);
  EXPECT_EQ(again.Ignored(), 0);
  EXPECT_EQ(again.Front(), "a=1");
  EXPECT_FALSE(again.RemoveFront());
  EXPECT_FALSE(again.Add("d=4"));  // after the last one left, not into a gap
  EXPECT_TRUE(std::filesystem::exists(folder + "/0000000000000004.frame"));
  EXPECT_EQ(DrainBodies(again), (std::vector<std::string>{"b=2", "c=3", "d=4"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(ShareQueue, OrderIsTheSequenceNotTheOrderOfCreation) {
  TempFolder temp;
  temp.Write("0000000000000010.frame", "zevorin-kvt shared frame 1\nten=10\n");
  temp.Write("0000000000000002.frame", "zevorin-kvt shared frame 1\ntwo=2\n");
  temp.Write("0000000000000009.frame", "zevorin-kvt shared frame 1\nnine=9\n");
  ShareQueue queue(temp.Path());
  EXPECT_FALSE(queue.Add("eleven=11"));
  EXPECT_TRUE(temp.Has("0000000000000011.frame"));
  EXPECT_EQ(DrainBodies(queue), (std::vector<std::string>{"two=2", "nine=9", "ten=10", "eleven=11"}));
}

TEST(ShareQueue, LeavesWhatIsNotOursAloneAndCountsIt) {
  TempFolder temp;
  const std::map<std::string, std::string> foreign = {
      {"notes.txt", "zevorin-kvt shared frame 1\nx=1\n"},
      {"0000000000000001.frame", "some other program 1\nx=1\n"},   // wrong first line
      {"0000000000000002.frame", "zevorin-kvt shared frame 1\nx = 1\n"},  // not a form body
      {"0000000000000003.frame", "zevorin-kvt shared frame 1\nx=1"},     // cut short
      {"0000000000000004.frame", "zevorin-kvt shared frame 1\n\n"},     // empty
      {"123.frame", "zevorin-kvt shared frame 1\nx=1\n"},                // not our name
  };
  for (const auto& [name, text] : foreign) temp.Write(name, text);
  std::filesystem::create_directory(temp.File("0000000000000005.frame"));
  std::filesystem::create_symlink("0000000000000006.frame", temp.File("0000000000000009.frame"));
  std::filesystem::create_symlink("nowhere", temp.File("0000000000000010.frame"));
  ASSERT_EQ(::mkfifo(temp.File("0000000000000011.frame").c_str(), 0600), 0);  // must not block the reading
  temp.Write("0000000000000006.frame", "zevorin-kvt shared frame 1\nours=6\n");
  temp.Write("0000000000000007.frame.tmp", "zevorin-kvt shared frame 1\nhalf");  // a crash inside Add

  {
    ShareQueue queue(temp.Path());
    EXPECT_EQ(queue.Ignored(), 10);
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_FALSE(queue.Add("ours=8"));
    EXPECT_EQ(DrainBodies(queue), (std::vector<std::string>{"ours=6", "ours=8"}));
  }
  for (const auto& [name, text] : foreign) EXPECT_EQ(temp.Read(name), text) << name;
  EXPECT_TRUE(std::filesystem::is_directory(temp.File("0000000000000005.frame")));
  EXPECT_TRUE(std::filesystem::is_symlink(temp.File("0000000000000010.frame")));
  EXPECT_TRUE(std::filesystem::is_fifo(temp.File("0000000000000011.frame")));
  EXPECT_FALSE(temp.Has("0000000000000007.frame.tmp"));
}

TEST(ShareQueue, ANewFrameNeverTakesTheNameOfAForeignFile) {
  TempFolder temp;
  temp.Write("0000000000000041.frame", "not ours");
  ShareQueue queue(temp.Path());
  EXPECT_FALSE(queue.Add("x=1"));
  EXPECT_EQ(temp.Read("0000000000000041.frame"), "not ours");
  EXPECT_TRUE(temp.Has("0000000000000042.frame"));
}

TEST(ShareQueue, AFileThatTurnedBadBeforeSendingIsSkippedAndKept) {
  TempFolder temp;
  ShareQueue queue(temp.Path());
  EXPECT_FALSE(queue.Add("a=1"));
  EXPECT_FALSE(queue.Add("b=2"));
  temp.Write("0000000000000001.frame", "changed by someone");
  EXPECT_EQ(queue.Front(), std::nullopt);
  EXPECT_EQ(queue.Ignored(), 1);
  EXPECT_EQ(queue.Front(), "b=2");
  EXPECT_EQ(temp.Read("0000000000000001.frame"), "changed by someone");
}

TEST(ShareQueue, GivesTheOldestFramesAsABatchSkippingThoseTurnedBad) {
  TempFolder temp;
  ShareQueue queue(temp.Path());
  for (const char* body : {"a=1", "b=2", "c=3", "d=4"}) EXPECT_FALSE(queue.Add(body));
  temp.Write("0000000000000002.frame", "changed by someone");
  EXPECT_EQ(queue.FrontBodies(2), (std::vector<std::string>{"a=1", "c=3"}));
  EXPECT_EQ(queue.Ignored(), 1);
  EXPECT_EQ(queue.Size(), 3u);
  // The batch's frames are the oldest: removing as many takes exactly them.
  EXPECT_FALSE(queue.RemoveFront());
  EXPECT_FALSE(queue.RemoveFront());
  EXPECT_EQ(queue.FrontBodies(10), (std::vector<std::string>{"d=4"}));
  EXPECT_EQ(temp.Read("0000000000000002.frame"), "changed by someone");
}

TEST(ShareQueue, OneOwnerAtATime) {
  TempFolder temp;
  {
    ShareQueue first(temp.Path());
    try {
      ShareQueue second(temp.Path());
      ADD_FAILURE() << "a second owner was let in";
    } catch (const ShareQueueError& error) {
      EXPECT_NE(std::string(error.what()).find("in use by another running program"), std::string::npos) << error.what();
    }
  }
  EXPECT_NO_THROW(ShareQueue third(temp.Path()));
}

TEST(ShareQueue, SaysWhenTheFolderCannotBeMade) {
  TempFolder temp;
  temp.Write("file", "a file where the folder should go");
  EXPECT_THROW(ShareQueue queue(temp.File("file/share-queue")), ShareQueueError);
}

}  // namespace
}  // namespace kvt
