#include "platform/terminal_group.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace velmora::platform {

namespace {

constexpr std::array<int, 3> passed_on = {SIGINT, SIGTERM, SIGHUP};

// Written before the guard's handlers are installed, read only by them.
pid_t child_pid = 0;
volatile sig_atomic_t hung_up = 0;

void pass_on(int signal) {
  // A hang-up comes from the terminal and again from the shell that loses it; the child's second
  // signal would cut its orderly end short, and only a user's second Ctrl-C or kill means that.
  if (signal == SIGHUP) {
    if (hung_up) return;
    hung_up = 1;
  }
  kill(child_pid, signal);
}

void stop_with_child(int) {
  const int saved = errno;
  kill(child_pid, SIGSTOP);
  // Stops this process as Ctrl-Z would have; it goes on from here when continued. The signal is held
  // back while its handler runs, and would come straight back to the handler once it returned.
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  signal(SIGTSTP, &stop_with_child);
  kill(child_pid, SIGCONT);
  errno = saved;
}

bool in_terminal_foreground() {
  const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  const bool foreground = tcgetpgrp(terminal) == getpgrp();
  close(terminal);
  return foreground;
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

[[noreturn]] void guard(pid_t child, const sigset_t& previous_mask) {
  child_pid = child;
  for (const int signal : passed_on) handle(signal, &pass_on);
  handle(SIGTSTP, &stop_with_child);
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) _exit(101);
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  // The program was ended by a signal: so is the guard, so that the shell sees what happened.
  const int signal = WTERMSIG(status);
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace

void leave_terminal_group() {
  if (!in_terminal_foreground()) return;
  // Held back across the fork until each side is ready for them.
  sigset_t ends;
  sigset_t previous_mask;
  sigemptyset(&ends);
  for (const int signal : passed_on) sigaddset(&ends, signal);
  sigaddset(&ends, SIGTSTP);
  sigprocmask(SIG_BLOCK, &ends, &previous_mask);
  const pid_t guard_pid = getpid();
  const pid_t child = fork();
  if (child < 0) {
    // The program runs as it would have without the guard.
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    return;
  }
  if (child > 0) {
    // Set from both sides, so that neither can act before the child has its own group.
    setpgid(child, child);
    guard(child, previous_mask);
  }
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != guard_pid) raise(SIGTERM);
  // A background group that writes to its terminal is stopped where the terminal asks for that (stty
  // tostop); the program's notes on standard error must not stop it.
  std::signal(SIGTTOU, SIG_IGN);
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
}

}  // namespace velmora::platform
