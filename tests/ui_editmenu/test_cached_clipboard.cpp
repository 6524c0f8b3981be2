// The clipboard cache: one read until the application's clipboard changes, and no answer kept that
// was never given.
#include "platform/cached_clipboard.h"
#include "platform/fakes/fake_clipboard.h"
#include "platform/service_error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

using trindle::platform::CachedClipboard;
using trindle::platform::FakeClipboard;
using trindle::platform::ServiceError;
using Op = FakeClipboard::Op;

namespace {

int Reads(const FakeClipboard& inner) {
    return int(std::count(inner.calls.begin(), inner.calls.end(), Op::Text));
}

} // namespace

class TestCachedClipboard : public QObject {
    Q_OBJECT
private slots:
    void readsOnceUntilTheClipboardChanges() {
        FakeClipboard inner;
        inner.content = QStringLiteral("a\r\nb\rc");
        CachedClipboard cache(inner);
        QCOMPARE(cache.Text(), inner.content);
        inner.content = QStringLiteral("changed behind our back");
        QCOMPARE(cache.Text(), QStringLiteral("a\r\nb\rc"));
        QCOMPARE(Reads(inner), 1);

        // Another owner takes the clipboard: the next read asks again, and only once.
        QGuiApplication::clipboard()->setText(QStringLiteral("other"));
        QCOMPARE(cache.Text(), inner.content);
        QCOMPARE(cache.Text(), inner.content);
        QCOMPARE(Reads(inner), 2);
    }

    void anEmptyAnswerIsKeptToo() {
        // An owner that never answers gives no text after Qt's timeout; that answer is kept, so the
        // wait is not repeated at the next mouse release.
        FakeClipboard inner;
        CachedClipboard cache(inner);
        QCOMPARE(cache.Text(), QString());
        inner.content = QStringLiteral("late");
        QCOMPARE(cache.Text(), QString());
        QCOMPARE(Reads(inner), 1);
        QGuiApplication::clipboard()->clear();
        QCOMPARE(cache.Text(), QStringLiteral("late"));
    }

    void ownWritesNeedNoRead() {
        FakeClipboard inner;
        CachedClipboard cache(inner);
        cache.SetText(QStringLiteral("x\r"));
        QCOMPARE(inner.content, QStringLiteral("x\r"));
        QCOMPARE(cache.Text(), QStringLiteral("x\r"));
        cache.Clear();
        QCOMPARE(cache.Text(), QString());
        QCOMPARE(Reads(inner), 0);
    }

    void failuresAreNotRemembered() {
        FakeClipboard inner;
        inner.content = QStringLiteral("before");
        CachedClipboard cache(inner);
        QCOMPARE(cache.Text(), QStringLiteral("before"));

        // A write that fails leaves the clipboard unknown: the next read asks.
        inner.FailOn(Op::SetText);
        QVERIFY_THROWS_EXCEPTION(ServiceError, cache.SetText(QStringLiteral("new")));
        inner.FailOn(Op::SetText, false);
        inner.content = QStringLiteral("after");
        QCOMPARE(cache.Text(), QStringLiteral("after"));

        // A read that fails is passed on and not kept.
        cache.Forget();
        inner.FailOn(Op::Text);
        QVERIFY_THROWS_EXCEPTION(ServiceError, cache.Text());
        inner.FailOn(Op::Text, false);
        QCOMPARE(cache.Text(), QStringLiteral("after"));
    }
};

QTEST_MAIN(TestCachedClipboard)
#include "test_cached_clipboard.moc"
