// Which files a quest may have copied into a game as media: a stranger's
// quest naming private, system and disguised files gets none of them in.
#include "compiler/media_rules.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using fc::MediaKind;

TEST(MediaRules, KindOfEachMediaKey)
{
    const struct
    {
        const char *key;
        std::optional<MediaKind> kind;
    } cases[] = {
        {"Image", MediaKind::Picture}, {"battleimage", MediaKind::Picture}, {"CHARIMAGE", MediaKind::Picture},
        {"Music", MediaKind::Music},   {"BattleMusic", MediaKind::Music},   {"mp3", MediaKind::Sound},
        {"Movie", MediaKind::Movie},   {"Page Text", std::nullopt},         {"", std::nullopt},
        {"Images", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fc::mediaKindForKey(QString::fromLatin1(c.key)), c.kind) << c.key;
}

TEST(MediaRules, OnlyMediaOfTheExpectedKindAreAdmitted)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString programDir = QFileInfo(QStringLiteral(FABLECRAFT_PLAYER)).absolutePath();
    const QString media = programDir + "/media"; // the default adventure's media
    ASSERT_TRUE(QFileInfo(media + "/cave.png").isFile()) << media.toStdString();
    const QString questDir = tmp.filePath("quest");
    const QString home = tmp.filePath("home");
    for (const char *d : {"quest/pics", "quest/.git", "home/.ssh", "keys", "elsewhere", "quest/folder.png"})
        ASSERT_TRUE(QDir().mkpath(tmp.filePath(d)));
    fc::test::writeFile(home + "/.ssh/id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    fc::test::writeFile(tmp.filePath("keys/deploy.key"), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    fc::test::writeFile(tmp.filePath("secret.txt"), "password=hunter2\n");
    fc::test::writeFile(questDir + "/fake.bmp", "just text, named as a picture\n");
    fc::test::writeFile(questDir + "/fake.mid", "MThd but not really\n");
    fc::test::writeFile(questDir + "/fake.wav", "RIFF....WAVX\n");
    fc::test::writeFile(questDir + "/fake.avi", "a movie? no.\n");
    QFile::copy(media + "/cave.png", questDir + "/pics/cave.png");
    QFile::copy(media + "/cave.png", questDir + "/.git/cave.png");
    QFile::copy(media + "/cave.png", questDir + "/pic.wav");
    QFile::copy(media + "/bell.mp3", tmp.filePath("elsewhere/bell.mp3"));
    QFile::link(tmp.filePath("keys/deploy.key"), questDir + "/pic.png");
    QFile::link(home + "/.ssh/id_rsa", questDir + "/song.mid");
    QFile::link(media + "/dawn.avi", questDir + "/intro.avi");
    QFile::link(questDir + "/gone", questDir + "/dangling.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(questDir + "/pipe.mid").constData(), 0600), 0);

    const struct
    {
        MediaKind kind;
        QString path;
        bool admitted;
        QString reason;
        bool outside;
        QString resolved; // when not empty
    } cases[] = {
        // Private and system files.
        {MediaKind::Picture, "/etc/passwd", false, "system file", true, ""},
        {MediaKind::Movie, "/proc/self/environ", false, "system file", true, ""},
        {MediaKind::Sound, "/dev/zero", false, "system file", true, ""},
        {MediaKind::Sound, home + "/.ssh/id_rsa", false, "hidden file", true, ""},
        {MediaKind::Picture, "../secret.txt", false, "not a picture", true, tmp.filePath("secret.txt")},
        {MediaKind::Picture, "pic.png", false, "not a picture", true, tmp.filePath("keys/deploy.key")},
        {MediaKind::Music, "song.mid", false, "hidden file", true, home + "/.ssh/id_rsa"},
        {MediaKind::Picture, ".git/cave.png", false, "hidden file", false, ""},
        // Disguised, missing and odd files.
        {MediaKind::Picture, "fake.bmp", false, "not a picture", false, ""},
        {MediaKind::Music, "fake.mid", false, "not a MIDI file", false, ""},
        {MediaKind::Sound, "fake.wav", false, "not a sound", false, ""},
        {MediaKind::Sound, "pic.wav", false, "not a sound", false, ""},
        {MediaKind::Movie, "fake.avi", false, "not a movie", false, ""},
        {MediaKind::Music, media + "/cave.png", false, "not a MIDI file", false, ""},
        {MediaKind::Picture, "none.png", false, "not found", false, ""},
        {MediaKind::Picture, "dangling.png", false, "not found", false, ""},
        {MediaKind::Picture, "", false, "not found", false, ""},
        {MediaKind::Picture, "folder.png", false, "not a regular file", false, ""},
        {MediaKind::Music, "pipe.mid", false, "not a regular file", false, ""},
        // Real media of each kind, inside and outside.
        {MediaKind::Picture, "pics/cave.png", true, "", false, questDir + "/pics/cave.png"},
        {MediaKind::Picture, media + "/cave.png", true, "", false, ""},
        {MediaKind::Music, media + "/cave.mid", true, "", false, ""},
        {MediaKind::Sound, media + "/chime.wav", true, "", false, ""},
        {MediaKind::Sound, media + "/bell.mp3", true, "", false, ""},
        {MediaKind::Movie, media + "/dawn.avi", true, "", false, ""},
        {MediaKind::Movie, "intro.avi", true, "", false, QFileInfo(media + "/dawn.avi").canonicalFilePath()},
        {MediaKind::Sound, tmp.filePath("elsewhere/bell.mp3"), true, "", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const fc::MediaAdmission a = fc::admitMediaFile(c.kind, c.path, questDir, programDir);
        EXPECT_EQ(a.admitted, c.admitted);
        EXPECT_EQ(a.reason, c.reason);
        if (!a.resolvedPath.isEmpty() || c.admitted) {
            EXPECT_EQ(a.outsideQuestFolder, c.outside);
        }
        if (!c.resolved.isEmpty()) {
            EXPECT_EQ(a.resolvedPath, c.resolved);
        }
    }
}
