// Times small GETs through HttpClient against FakeHttpServer on 127.0.0.1: one at a time, then
// a number in flight at once. Prints the median of a few runs of each.
//
//   bench_http [requests=1000] [inFlight=20] [runs=5]

#include "platform/async/wait_for.h"
#include "platform/http/http_client.h"
#include "testing/http/fake_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

QCoro::Task<> sequential(HttpClient* client, int count)
{
    for (int i = 0; i < count; ++i) {
        co_await client->get(QStringLiteral("/small"));
    }
}

// One of several loops drawing on the same count; it ends when no request is left to take, so
// faster workers send more.
QCoro::Task<> worker(HttpClient* client, int* remaining)
{
    while (*remaining > 0) {
        // Taken before the await, because other workers run while this one is suspended. With 1
        // left and 20 workers, a single request goes out.
        --*remaining;
        co_await client->get(QStringLiteral("/small"));
    }
}

QCoro::Task<> parallel(HttpClient* client, int count, int inFlight)
{
    // Lives in this coroutine's frame while the workers hold its address, so all of them must
    // finish before this returns.
    int remaining = count;
    std::vector<QCoro::Task<>> workers;
    for (int i = 0; i < inFlight; ++i) {
        // A QCoro task starts running when it is called, so the workers are already under way
        // before the loop below awaits the first.
        workers.push_back(worker(client, &remaining));
    }
    for (auto& task : workers) {
        co_await task;
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int requests = args.size() > 1 ? args.at(1).toInt() : 1000;
    const int inFlight = args.size() > 2 ? args.at(2).toInt() : 20;
    const int runs = args.size() > 3 ? args.at(3).toInt() : 5;

    FakeHttpServer server;
    // Port 0 lets the system pick a free one, so the base URL can only be read after listening.
    if (!server.listen(0, QHostAddress::LocalHost)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    server.setAnswer(QStringLiteral("GET"), QStringLiteral("/small"),
                     FakeHttpAnswer::json(200, QVariantMap{{"status", "ok"}}));
    HttpClientOptions options;
    options.baseUrl = server.baseUrl();
    options.connectTimeoutMs = 2000;
    options.sendTimeoutMs = 6000;
    options.receiveTimeoutMs = 6000;
    HttpClient client(options);
    orvanta::waitFor(sequential(&client, 50)); // warm-up

    std::vector<double> one;
    std::vector<double> many;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        orvanta::waitFor(sequential(&client, requests));
        // Nanoseconds over 1e6 keep fractions of a millisecond, which short runs need.
        one.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        orvanta::waitFor(parallel(&client, requests, inFlight));
        many.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("%d GETs one at a time: median %.1f ms (%.3f ms a request)\n", requests,
                median(one), median(one) / requests);
    std::printf("%d GETs, %d in flight: median %.1f ms (%.3f ms a request)\n", requests, inFlight,
                median(many), median(many) / requests);
    // These totals cover the whole program: with the defaults the client makes 50 + 5 x (1000 +
    // 1000) = 10050 calls, warm-up included.
    std::printf("server saw %d requests on %d connections\n", server.requestCount(),
                server.connectionCount());
    return 0;
}
