#!/usr/bin/env python3
"""Runs a program until this script's standard input ends: how a Windows test under
Wine ties the life of a Linux program it starts to its own, since Wine starts Linux
programs but hands back no process to wait for or to end.

    run_until_input_ends.py PROGRAM [ARGUMENT...]

Writes PROGRAM's process id on a line before PROGRAM writes anything to the same
output. When standard input ends (the test let go, or ended in any way, killed
too), closes PROGRAM's standard input (a pipe: a program that serves until its
input ends ends then) and sends it SIGTERM. Ends once PROGRAM has ended and has
been waited for, so whoever reads the output sees it end only when PROGRAM is
gone.

Standard input may be a socket in non-blocking mode (Wine hands a socket over so,
and the end of a Windows pipe not at all), so the script waits in poll.
"""
import os
import select
import signal
import sys


def start(command):
    """PROGRAM in a child process, which waits until its id is written."""
    go_read, go_write = os.pipe()
    input_read, input_write = os.pipe()
    program = os.fork()
    if program == 0:
        try:
            os.close(go_write)
            os.read(go_read, 1)
            os.dup2(input_read, 0)
            os.execv(command[0], command)
        except OSError as error:
            print(f"{command[0]}: {error}", file=sys.stderr)
        os._exit(127)
    os.close(go_read)
    os.close(input_read)
    print(program, flush=True)
    os.close(go_write)
    return program, input_write


def input_ended():
    try:
        return not os.read(0, 4096)
    except BlockingIOError:
        return False  # woken for nothing
    except OSError:
        return True  # a reset connection ends as well


def main():
    program, program_input = start(sys.argv[1:])
    ended = os.pidfd_open(program)
    waiting = select.poll()
    waiting.register(0, select.POLLIN)
    waiting.register(ended, select.POLLIN)
    while ended not in dict(waiting.poll()):
        if input_ended():
            waiting.unregister(0)
            os.close(program_input)
            os.kill(program, signal.SIGTERM)
    os.waitpid(program, 0)


if __name__ == "__main__":
    main()
