#!/usr/bin/env python3
"""A loopback TCP proxy that makes a link slow the way a distant server is: every byte is delivered a set time
after it was sent, in both directions, optionally at a capped rate per connection, and a new connection starts
with a small send window that grows as its data is acknowledged (TCP's slow start). TLS passes through untouched.

Each direction of a connection is modelled as a queue: a block read from one side leaves the proxy's "wire"
no earlier than the previous block has been sent at the capped rate, and arrives at the other side `delay` later.
At most `window` bytes are on the wire unacknowledged; a block counts as acknowledged `delay` after it arrived
(the acknowledgement travels back), and with slow start each acknowledged byte widens the window by one byte
(from ten segments up to `--max-window`), so a fresh connection needs a few round trips to reach full speed as a
real one does. Opening a connection costs one round trip before its first byte goes out, as TCP's handshake
does. What the model leaves out: loss, reordering and the sender's own buffers.

Control: one line per request on the control port, answered with one line:
  "set DELAY_MS RATE_MBIT"  -> "ok" (applies to connections accepted from then on; RATE 0 = no cap)
  "stats"                   -> "connections N turns T bytes B" (counters since start or the last "reset");
                               a turn is a flight from client to server that follows data from the server (or
                               opens the connection): each request after the first on a connection, and each
                               handshake flight, is one
  "reset"                   -> "ok"
Usage: delay_proxy.py --port P --control-port C --target HOST:PORT [--delay-ms D] [--rate-mbit R] [--no-slow-start]
"""
import argparse
import asyncio
import signal

SEGMENT = 1460
INITIAL_WINDOW = 10 * SEGMENT
BLOCK = 64 * 1024


class CStats:
    def __init__(self):
        self.reset()

    def reset(self):
        self.connections = 0
        self.turns = 0
        self.bytes = 0


class CSettings:
    def __init__(self, delay_ms, rate_mbit, slow_start, max_window):
        self.delay = delay_ms / 1000.0
        self.rate = rate_mbit * 1e6 / 8 if rate_mbit > 0 else 0.0
        self.slow_start = slow_start
        self.max_window = max_window


class CDirection:
    """One direction of one connection: reads from `source` as the window allows, delivers to `sink` late."""

    def __init__(self, loop, settings, source, sink, on_data):
        self.loop = loop
        self.delay = settings.delay
        self.rate = settings.rate
        self.max_window = settings.max_window
        self.window = INITIAL_WINDOW if settings.slow_start else settings.max_window
        self.slow_start = settings.slow_start
        self.in_flight = 0
        self.wire_free_at = 0.0
        self.source = source
        self.sink = sink
        self.on_data = on_data
        self.queue = asyncio.Queue()
        self.room = asyncio.Event()
        self.room.set()

    def acknowledged(self, size):
        self.in_flight -= size
        if self.slow_start:
            self.window = min(self.max_window, self.window + size)
        self.room.set()

    async def read_side(self):
        try:
            while True:
                while self.in_flight >= self.window:
                    self.room.clear()
                    await self.room.wait()
                data = await self.source.read(min(BLOCK, self.window - self.in_flight))
                if not data:
                    break
                self.on_data(len(data))
                now = self.loop.time()
                start = max(now, self.wire_free_at)
                self.wire_free_at = start + (len(data) / self.rate if self.rate else 0.0)
                self.in_flight += len(data)
                self.queue.put_nowait((self.wire_free_at + self.delay, data))
        except (ConnectionError, OSError):
            pass
        self.queue.put_nowait((None, None))

    async def write_side(self):
        try:
            while True:
                due, data = await self.queue.get()
                if data is None:
                    if self.sink.can_write_eof():
                        self.sink.write_eof()
                    break
                wait = due - self.loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                self.sink.write(data)
                await self.sink.drain()
                self.loop.call_later(self.delay, self.acknowledged, len(data))
        except (ConnectionError, OSError):
            pass


class CProxy:
    def __init__(self, target_host, target_port, settings):
        self.target_host = target_host
        self.target_port = target_port
        self.settings = settings
        self.stats = CStats()

    async def serve_client(self, client_reader, client_writer):
        self.stats.connections += 1
        try:
            server_reader, server_writer = await asyncio.open_connection(self.target_host, self.target_port)
        except OSError:
            client_writer.close()
            return
        loop = asyncio.get_running_loop()
        settings = self.settings
        last = {"from": "server"}

        def upstream(size):
            if last["from"] == "server":
                self.stats.turns += 1
            last["from"] = "client"
            self.stats.bytes += size

        def downstream(size):
            last["from"] = "server"
            self.stats.bytes += size

        up = CDirection(loop, settings, client_reader, server_writer, upstream)
        # The connection's own handshake (SYN, SYN-ACK) costs a round trip before the client's first byte leaves.
        up.wire_free_at = loop.time() + 2 * settings.delay
        down = CDirection(loop, settings, server_reader, client_writer, downstream)
        tasks = [asyncio.ensure_future(t) for t in (up.read_side(), up.write_side(), down.read_side(), down.write_side())]
        await asyncio.gather(*tasks, return_exceptions=True)
        for writer in (client_writer, server_writer):
            writer.close()

    async def serve_control(self, reader, writer):
        while True:
            line = await reader.readline()
            if not line:
                break
            words = line.decode().split()
            if words[:1] == ["set"] and len(words) == 3:
                self.settings = CSettings(float(words[1]), float(words[2]), self.settings.slow_start,
                                          self.settings.max_window)
                answer = "ok"
            elif words == ["stats"]:
                s = self.stats
                answer = f"connections {s.connections} turns {s.turns} bytes {s.bytes}"
            elif words == ["reset"]:
                self.stats.reset()
                answer = "ok"
            else:
                answer = "error"
            writer.write((answer + "\n").encode())
            await writer.drain()
        writer.close()


async def main_async(args):
    host, port = args.target.rsplit(":", 1)
    proxy = CProxy(host, int(port), CSettings(args.delay_ms, args.rate_mbit, not args.no_slow_start,
                                              args.max_window))
    server = await asyncio.start_server(proxy.serve_client, "127.0.0.1", args.port, backlog=256)
    control = await asyncio.start_server(proxy.serve_control, "127.0.0.1", args.control_port)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    print("ready", flush=True)
    await stop.wait()
    server.close()
    control.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--control-port", type=int, required=True)
    parser.add_argument("--target", required=True, help="HOST:PORT of the server")
    parser.add_argument("--delay-ms", type=float, default=0.0, help="one-way delay in milliseconds")
    parser.add_argument("--rate-mbit", type=float, default=0.0, help="cap per connection and direction (0: none)")
    parser.add_argument("--no-slow-start", action="store_true", help="full window from the first byte")
    parser.add_argument("--max-window", type=int, default=4 << 20, help="largest window in bytes")
    asyncio.run(main_async(parser.parse_args()))


if __name__ == "__main__":
    main()
