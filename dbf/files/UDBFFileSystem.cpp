#include "UDBFFileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// 0, or the error number of a failed call.
int ErrorOf(int result) {
    return result == 0 ? 0 : errno;
}

class TPosixFile : public TDBFFile {
public:
    explicit TPosixFile(int fd) : fd_(fd) {}
    ~TPosixFile() override {
        if (fd_ >= 0) ::close(fd_);
    }

    TFileIo ReadAt(void* dest, size_t count, uint64_t at) override {
        TFileIo io;
        char* p = static_cast<char*>(dest);
        while (io.Bytes < count) {
            const ssize_t n = ::pread(fd_, p + io.Bytes, count - io.Bytes, off_t(at + io.Bytes));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                io.Error = errno;
                break;
            }
            if (n == 0) break;
            io.Bytes += size_t(n);
        }
        return io;
    }

    TFileIo WriteAt(const void* data, size_t count, uint64_t at) override {
        for (;;) {
            const ssize_t n = ::pwrite(fd_, data, count, off_t(at));
            if (n >= 0) return {size_t(n), 0};
            if (errno != EINTR) return {0, errno};
        }
    }

    int GetSize(uint64_t& size) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return errno;
        size = uint64_t(st.st_size);
        return 0;
    }

    int Truncate(uint64_t size) override { return ErrorOf(::ftruncate(fd_, off_t(size))); }

    // Open-file-description locks: like flock they belong to one open of the file, so closing
    // another descriptor of the same file (a structure read) never drops the writer's lock, as
    // a process-wide fcntl lock would; unlike flock they are the record locks that other
    // programs and network file systems honour. Kernels without them get flock.
    int Lock(TDBFFileLock lock) override {
        if (lock == flNone) return 0;
        struct flock fl {};
        fl.l_type = short(lock == flExclusive ? F_WRLCK : F_RDLCK);
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return 0;
        if (errno == EAGAIN || errno == EACCES) return EWOULDBLOCK;
        if (errno != EINVAL) return errno;
        if (::flock(fd_, (lock == flExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
        return errno;
    }

    int Close() override {
        const int fd = fd_;
        fd_ = -1;
        // Linux releases the descriptor even when close reports an error: never retried.
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

class TPosixFileSystem : public TDBFFileSystem {
public:
    int Open(const std::string& path, bool write, bool create, std::unique_ptr<TDBFFile>& file) override {
        int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
        if (create) flags |= O_CREAT | O_TRUNC;
        const int fd = ::open(path.c_str(), flags, 0644);
        if (fd < 0) return errno;
        file = std::make_unique<TPosixFile>(fd);
        return 0;
    }

    int FreeSpace(const std::string& path, uint64_t& bytes) override {
        struct statvfs st {};
        if (::statvfs(path.c_str(), &st) != 0) return errno;
        bytes = uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
        return 0;
    }

    int Remove(const std::string& path) override { return ErrorOf(::unlink(path.c_str())); }

    int Rename(const std::string& from, const std::string& to) override {
        return ErrorOf(::rename(from.c_str(), to.c_str()));
    }
};

std::atomic<TDBFFileSystem*>& Installed() {
    static std::atomic<TDBFFileSystem*> installed{nullptr};
    return installed;
}

}  // namespace

TDBFFileSystem& TDBFFileSystem::Posix() {
    static TPosixFileSystem posix;
    return posix;
}

TDBFFileSystem& TDBFFileSystem::Current() {
    TDBFFileSystem* fs = Installed().load();
    return fs ? *fs : Posix();
}

TDBFFileSystem* TDBFFileSystem::Install(TDBFFileSystem* fs) {
    return Installed().exchange(fs);
}
