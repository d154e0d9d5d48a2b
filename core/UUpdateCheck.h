// UUpdateCheck.h — the update check without its window: whether the automatic check is due
// (the registry values "NotNotifyUpdate" and "CheckUpdateDate"), the version request on a
// worker thread, and whether the answer names a newer version. The registry store has no
// lock, so only the thread that starts and concludes the check (the window's) reads or writes
// it; the worker does the request and nothing else.
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "UDateTime.h"
#include "UWebHelpers.h"

class TUpdateCheck {
public:
    // `address`: the maker's site, where "versioncheck.php" and "update_news.php" lie; empty
    // when no update address is set.
    explicit TUpdateCheck(std::string address);
    // Cancels a running request and waits for its worker (at most the request's time-out).
    ~TUpdateCheck();
    TUpdateCheck(const TUpdateCheck&) = delete;
    TUpdateCheck& operator=(const TUpdateCheck&) = delete;

    // "UpdateUrl" in section [Web] of "config.ini"; empty when unset or unreadable.
    static std::string ConfiguredAddress();

    // The automatic check's steps before the request: records the first check ("False"),
    // ends when switched off or not due, else starts the request. True when it started one;
    // false when nothing more happens (no address, switched off, not due, a registry failure).
    bool StartAuto(TDateTime now);
    // The manual check: starts the request. Requires an address.
    void StartManual();
    // A manual check asked for while this one runs takes over its answer.
    bool Manual() const { return manual_; }
    void SetManual(bool value) { manual_ = value; }

    // The worker has ended (answer, failure or cancellation).
    bool Finished() const { return finished_.load(); }
    // Asks the request to end; Finished follows shortly.
    void Cancel() { cancel_ = true; }
    // On the starting thread once Finished: takes the answer (the current version when the
    // request failed), stores today's date and says whether the answer names a newer version.
    bool Conclude(TDateTime now);

    const std::string& Address() const { return address_; }
    const std::string& CurrentVersion() const { return currentVersion_; }
    const std::string& ServerVersion() const { return serverVersion_; }
    // Why the request failed; empty when it was answered with status 200.
    const std::string& Failure() const { return failure_; }
    std::string VersionRequestUrl() const;
    // The product page: "Homepage" in section [Help] of config.ini, else the site's address.
    std::string ProductPageUrl() const;
    std::string UpdateNewsUrl() const;
    void SetTimeoutMs(long value) { http_.TimeoutMs = value; }

    // "major.minor" of the program's version.
    static std::string ReadCurrentVersion();
    // True when `server` is a version ("1", "2.5", up to four numbers) other than zero and
    // above `current`; an older, equal, empty or non-numeric answer never is. A `current`
    // that is no version is below every version.
    static bool IsNewerVersion(const std::string& server, const std::string& current);
    // The due test on a stored "yyyymmdd": more than one day (fractional, either way) between
    // midnight of that date and `now`. A text that is no valid date is due, so that the next
    // check rewrites it.
    static bool IsDateDue(const std::string& stored, TDateTime now);
    // `now` as "yyyymmdd".
    static std::string DateText(TDateTime now);

    // "NotNotifyUpdate" as a boolean ("True" or a non-zero number).
    static bool NotifyIsOff();
    // The check box "Do not remind me again": "-1" when checked, "0" when not.
    static void SetNotifyOff(bool off);
    // IsDateDue on "CheckUpdateDate"; an empty value counts as a check now and stores today.
    static bool IsCheckDue(TDateTime now);
    static void StoreCheckDate(TDateTime now);

private:
    void Start();
    void QueryServerVersion();

    std::string address_;
    std::string currentVersion_;
    std::string serverVersion_;
    std::string requestUrl_;
    // Written by the worker before it sets finished_, read by the starting thread after.
    std::string reply_;
    std::string failure_;
    bool manual_ = false;
    THttpOptions http_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::thread worker_;
};
