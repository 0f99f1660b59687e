/* A user-space file system of one file, for the end-to-end cases of a file
 * system that answers as it is told: its close (FLUSH) fails with an error,
 * or its reads or writes answer "try again" a number of times before they
 * go through, or its reads fail, and its ioctls may be answered as a
 * terminal's would be. The file is always read and written through
 * (direct I/O), so every read and write of the program reaches the server.
 *
 *   fuse_file_server [options] MOUNTPOINT
 *     --content TEXT     what the file holds at the start (empty by default)
 *     --flush-error N    every close answers errno N
 *     --read-again N     the first N reads answer EAGAIN
 *     --write-again N    the first N writes answer EAGAIN
 *     --read-error N     every read answers errno N
 *     --reads-before-error N  the first N reads go through before
 *                        --read-error applies
 *     --ioctl-answer 0   every ioctl succeeds, its out area zeroed (without
 *                        it every ioctl answers ENOTTY)
 *     --log PATH         one line a read or write request: "read" or
 *                        "write", its monotonic time in nanoseconds, and
 *                        the errno it was answered with (0 for none)
 *
 * The file is MOUNTPOINT/file. The server mounts, then goes into the
 * background: once the command has ended, the file system is in place. It
 * ends when the file system is unmounted. */
#define FUSE_USE_VERSION 31

#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>

static const char kFilePath[] = "/file";

static struct {
  char* content;
  size_t size;
  int flushError;
  long readAgain;
  long writeAgain;
  int readError;
  long readsBeforeError;
  int answerIoctls;
  FILE* log;
} server;

static void Log(const char* what, int answer) {
  if (server.log == NULL) {
    return;
  }
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  fprintf(server.log, "%s %lld %d\n", what,
          (long long)now.tv_sec * 1000000000LL + (long long)now.tv_nsec, answer);
  fflush(server.log);
}

static int GetAttributes(const char* path, struct stat* status, struct fuse_file_info* file) {
  (void)file;
  memset(status, 0, sizeof *status);
  if (strcmp(path, "/") == 0) {
    status->st_mode = S_IFDIR | 0755;
    status->st_nlink = 2;
    return 0;
  }
  if (strcmp(path, kFilePath) == 0) {
    status->st_mode = S_IFREG | 0666;
    status->st_nlink = 1;
    status->st_size = (off_t)server.size;
    return 0;
  }
  return -ENOENT;
}

static int Open(const char* path, struct fuse_file_info* file) {
  if (strcmp(path, kFilePath) != 0) {
    return -ENOENT;
  }
  file->direct_io = 1;
  if ((file->flags & O_TRUNC) != 0) {
    server.size = 0;
  }
  return 0;
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* file) {
  (void)file;
  if (strcmp(path, kFilePath) != 0) {
    return -ENOENT;
  }
  if ((size_t)size > server.size) {
    return -EFBIG;
  }
  server.size = (size_t)size;
  return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset,
                struct fuse_file_info* file) {
  (void)path;
  (void)file;
  int answer = 0;
  if (server.readAgain > 0) {
    --server.readAgain;
    answer = EAGAIN;
  } else if (server.readsBeforeError > 0) {
    --server.readsBeforeError;
  } else if (server.readError != 0) {
    answer = server.readError;
  }
  Log("read", answer);
  if (answer != 0) {
    return -answer;
  }
  if ((size_t)offset >= server.size) {
    return 0;
  }
  const size_t count = server.size - (size_t)offset < size ? server.size - (size_t)offset : size;
  memcpy(buffer, server.content + offset, count);
  return (int)count;
}

static int Write(const char* path, const char* bytes, size_t size, off_t offset,
                 struct fuse_file_info* file) {
  (void)path;
  (void)file;
  if (server.writeAgain > 0) {
    --server.writeAgain;
    Log("write", EAGAIN);
    return -EAGAIN;
  }
  Log("write", 0);
  const size_t end = (size_t)offset + size;
  if (end > server.size) {
    char* grown = realloc(server.content, end);
    if (grown == NULL) {
      return -ENOMEM;
    }
    memset(grown + server.size, 0, (size_t)offset > server.size ? (size_t)offset - server.size : 0);
    server.content = grown;
    server.size = end;
  }
  memcpy(server.content + offset, bytes, size);
  return (int)size;
}

static int Flush(const char* path, struct fuse_file_info* file) {
  (void)path;
  (void)file;
  return -server.flushError;
}

/* The kernel passes on only ioctls whose number gives the size of their
 * data (such as TIOCGPTN); for those, `data` has that many bytes. */
static int Ioctl(const char* path, int command, void* argument, struct fuse_file_info* file,
                 unsigned int flags, void* data) {
  (void)path;
  (void)argument;
  (void)file;
  (void)flags;
  if (!server.answerIoctls) {
    return -ENOTTY;
  }
  if (data != NULL && (_IOC_DIR((unsigned int)command) & _IOC_READ) != 0) {
    memset(data, 0, _IOC_SIZE((unsigned int)command));
  }
  return 0;
}

static int ReadDirectory(const char* path, void* entries, fuse_fill_dir_t fill, off_t offset,
                         struct fuse_file_info* file, enum fuse_readdir_flags flags) {
  (void)offset;
  (void)file;
  (void)flags;
  if (strcmp(path, "/") != 0) {
    return -ENOENT;
  }
  fill(entries, ".", NULL, 0, 0);
  fill(entries, "..", NULL, 0, 0);
  fill(entries, kFilePath + 1, NULL, 0, 0);
  return 0;
}

static const struct fuse_operations kOperations = {
    .getattr = GetAttributes,
    .truncate = Truncate,
    .open = Open,
    .read = Read,
    .write = Write,
    .flush = Flush,
    .readdir = ReadDirectory,
    .ioctl = Ioctl,
};

int main(int argc, char* argv[]) {
  const char* mountPoint = NULL;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : NULL;
    if (word[0] != '-' || word[1] != '-') {
      mountPoint = word;
      continue;
    }
    if (value == NULL) {
      fprintf(stderr, "fuse_file_server: %s needs a value\n", word);
      return 2;
    }
    ++i;
    if (strcmp(word, "--content") == 0) {
      server.size = strlen(value);
      server.content = malloc(server.size + 1);
      if (server.content == NULL) {
        return 2;
      }
      memcpy(server.content, value, server.size + 1);
    } else if (strcmp(word, "--flush-error") == 0) {
      server.flushError = atoi(value);
    } else if (strcmp(word, "--read-again") == 0) {
      server.readAgain = atol(value);
    } else if (strcmp(word, "--write-again") == 0) {
      server.writeAgain = atol(value);
    } else if (strcmp(word, "--read-error") == 0) {
      server.readError = atoi(value);
    } else if (strcmp(word, "--reads-before-error") == 0) {
      server.readsBeforeError = atol(value);
    } else if (strcmp(word, "--ioctl-answer") == 0) {
      server.answerIoctls = 1;
    } else if (strcmp(word, "--log") == 0) {
      server.log = fopen(value, "w");
      if (server.log == NULL) {
        perror(value);
        return 2;
      }
    } else {
      fprintf(stderr, "fuse_file_server: unknown option %s\n", word);
      return 2;
    }
  }
  if (mountPoint == NULL) {
    fprintf(stderr, "usage: fuse_file_server [options] MOUNTPOINT\n");
    return 2;
  }
  /* Single-threaded, so that the counts above need no lock; other users may
   * open the file (the program may run under another user's identity). */
  char* fuseArguments[] = {argv[0], "-s", "-o", "allow_other", (char*)mountPoint, NULL};
  return fuse_main(5, fuseArguments, &kOperations, NULL);
}
