/*
 * Checks how window settings survive in a QSettings file: defaults of an empty store, values
 * written by one store and read by the next, and the handling of entries that make no sense. Most
 * tests build a temporary folder, open a store on an INI file in it and compare what the getters
 * return; some first plant a raw entry through a separate QSettings. Planting must come before the
 * store is opened, and both must name the same file. One test instead uses the default-constructed
 * store, which shares its place with a QSettings named by organisation and application.
 */
#include "ui/SettingsStore.h"

#include "UiTestSupport.h"
#include "ui/MainWindow.h"
#include "ui/RaytracingArea.h"

#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace {

/// A store in an INI file of its own in `dir`.
std::unique_ptr<SettingsStore> storeIn(const QTemporaryDir& dir) {
    // The store takes over the QSettings, so the INI file stays open as long as the store lives.
    // The folder is only borrowed and has to outlive it.
    return std::make_unique<SettingsStore>(std::make_unique<QSettings>(
        dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat));
}

/// Writes `value` under `key` into the store's file behind its back.
void plant(const QTemporaryDir& dir, const char* key, const QVariant& value) {
    QSettings raw(dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
    // The destructor of `raw` writes the entry out on return, so a store opened afterwards finds
    // it in the file.
    raw.setValue(QLatin1String(key), value);
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void freshStoreKeepsTheStart() {
        QTemporaryDir dir;
        const auto store = storeIn(dir);
        QCOMPARE(store->windowPos(), QPoint(200, 200));
        QCOMPARE(store->windowSize(), QSize(800, 800));
        QVERIFY(store->panelLayout().isEmpty());
        QVERIFY(store->lastFolder().isEmpty());
        QVERIFY(store->recentScenes().isEmpty());
        // These settings have no default in the store: an empty optional leaves the choice to the
        // caller, unlike the position and size above.
        QVERIFY(!store->imageSize());
        QVERIFY(!store->recursionDepth());
        QVERIFY(!store->samples());
        QVERIFY(!store->accelerator());
        QVERIFY(!store->view());
        QVERIFY(!store->costScale());
        QVERIFY(!store->keepAspectRatio());
        QVERIFY(!store->timingInStatusBar());
        QVERIFY(!store->rayDisplayColours());
        QCOMPARE(store->presentationTextScale(), SettingsStore::kDefaultTextScale);
    }

    // What one store writes, a store opened later over the same file reads.
    void everyValueRoundTrips() {
        QTemporaryDir dir;
        {
            const auto store = storeIn(dir);
            store->setWindowGeometry(QPoint(31, 47), QSize(1024, 700));
            // The length is given because the bytes start with a zero: 2 escaped bytes and 5
            // letters make 7. Without it the array would end at that zero and be empty.
            store->setPanelLayout(QByteArray("\x00\x01state", 7));
            store->setLastFolder(QStringLiteral("/scenes/ü"));
            store->setRecentScenes({QStringLiteral("/a.xml"), QStringLiteral("/b c.xml")});
            store->setImageSize(320);
            store->setRecursionDepth(4);
            store->setSamples(3);
            store->setAccelerator(QStringLiteral("KD-Tree"));
            store->setView(QStringLiteral("cost"));
            store->setCostScale(QStringLiteral("60"));
            store->setKeepAspectRatio(true);
            store->setTimingInStatusBar(true);
            store->setRayDisplayColours(true);
            store->setPresentationTextScale(2.25);
            store->sync();
        }
        // The first store is gone by now, so these values can't come from its members.
        const auto again = storeIn(dir);
        QCOMPARE(again->windowPos(), QPoint(31, 47));
        QCOMPARE(again->windowSize(), QSize(1024, 700));
        QCOMPARE(again->panelLayout(), QByteArray("\x00\x01state", 7));
        QCOMPARE(again->lastFolder(), QStringLiteral("/scenes/ü"));
        QCOMPARE(again->recentScenes(),
                 (QStringList{QStringLiteral("/a.xml"), QStringLiteral("/b c.xml")}));
        QCOMPARE(again->imageSize(), std::optional<int>(320));
        QCOMPARE(again->recursionDepth(), std::optional<int>(4));
        QCOMPARE(again->samples(), std::optional<int>(3));
        QCOMPARE(again->accelerator(), std::optional<QString>(QStringLiteral("KD-Tree")));
        QCOMPARE(again->view(), std::optional<QString>(QStringLiteral("cost")));
        QCOMPARE(again->costScale(), std::optional<QString>(QStringLiteral("60")));
        QVERIFY(again->keepAspectRatio());
        QVERIFY(again->timingInStatusBar());
        QVERIFY(again->rayDisplayColours());
        QCOMPARE(again->presentationTextScale(), 2.25);
        // Turned off again, the options read off.
        again->setKeepAspectRatio(false);
        // The getter has to yield the stored value itself; an optional holding false would count
        // as true here.
        QVERIFY(!again->keepAspectRatio());
    }

    // A file edited by hand or by another version: what cannot be a value
    // reads as absent or as the default, never as a number made up.
    void unreadableValuesReadAsAbsent_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("planted");
        QTest::addColumn<int>("expected"); // 0: absent
        QTest::newRow("size letters") << "imageSize" << QVariant("abc") << 0;
        QTest::newRow("size 0") << "imageSize" << QVariant(0) << 0;
        QTest::newRow("size negative") << "imageSize" << QVariant(-25) << 0;
        // Neither cut to 2 nor rounded to 3: a fraction is no size.
        QTest::newRow("size 2.5") << "imageSize" << QVariant("2.5") << 0;
        QTest::newRow("size 64") << "imageSize" << QVariant("64") << 64;
        QTest::newRow("depth empty") << "recursionDepth" << QVariant("") << 0;
        QTest::newRow("depth 7") << "recursionDepth" << QVariant(7) << 7;
        // A list has no conversion to int, so its first entry must not be taken for the value.
        QTest::newRow("samples list") << "samples" << QVariant(QStringList{"1", "2"}) << 0;
    }
    void unreadableValuesReadAsAbsent() {
        QFETCH(QString, key);
        QFETCH(QVariant, planted);
        QFETCH(int, expected);
        QTemporaryDir dir;
        plant(dir, qPrintable(key), planted);
        const auto store = storeIn(dir);
        // Any key but the two named here is read through samples(), so a row with a new key needs
        // a branch of its own.
        const std::optional<int> read = key == QLatin1String("imageSize") ? store->imageSize()
                                        : key == QLatin1String("recursionDepth")
                                            ? store->recursionDepth()
                                            : store->samples();
        QCOMPARE(read.value_or(0), expected);
    }

    void textScaleStaysInItsRange_data() {
        QTest::addColumn<QVariant>("planted");
        QTest::addColumn<double>("expected");
        QTest::newRow("2") << QVariant(2.0) << 2.0;
        QTest::newRow("above") << QVariant(9.0) << SettingsStore::kMostTextScale;
        QTest::newRow("below") << QVariant(0.2) << SettingsStore::kLeastTextScale;
        QTest::newRow("letters") << QVariant("big") << SettingsStore::kDefaultTextScale;
        // Qt converts the text "nan" to a number successfully, and NaN compares false with both
        // limits, so clamping alone would let it through.
        QTest::newRow("nan") << QVariant("nan") << SettingsStore::kDefaultTextScale;
    }
    void textScaleStaysInItsRange() {
        QFETCH(QVariant, planted);
        QFETCH(double, expected);
        QTemporaryDir dir;
        plant(dir, "presentationTextScale", planted);
        QCOMPARE(storeIn(dir)->presentationTextScale(), expected);
    }

    // The program's store is the one the window always read, under the
    // organisation and application it always had.
    void programStoreIsTheWindowsStore() {
        QSettings named{QLatin1String(SettingsStore::kOrganisation),
                        QLatin1String(SettingsStore::kApplication)};
        // Leftovers of an earlier run would otherwise mix with the planted position. On Unix the
        // test environment has moved this place into a scratch folder, away from the user's own
        // settings.
        named.clear();
        named.setValue(QStringLiteral("pos"), QPoint(12, 34));
        named.sync();
        {
            SettingsStore store;
            QCOMPARE(store.windowPos(), QPoint(12, 34));
            store.setImageSize(99);
            store.sync();
        }
        // Picks up what the other store has written before the value is read.
        named.sync();
        QCOMPARE(named.value(QStringLiteral("imageSize")).toInt(), 99);
        named.clear();
    }

    // A window over an empty test store opens where and as large as it always did.
    void windowOverAFreshStoreKeepsItsStart() {
        QTemporaryDir dir;
        MainWindow window(storeIn(dir));
        QCOMPARE(window.size(), QSize(800, 800));
        QCOMPARE(window.pos(), QPoint(200, 200));
        // The store has neither an image size nor a depth to offer, so 25 by 25 and 10 come from
        // the window's side.
        QCOMPARE(window.view()->currentImage().size(), QSize(25, 25));
        QCOMPARE(window.view()->depth(), 10);
    }
};

RT_UI_TEST_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
