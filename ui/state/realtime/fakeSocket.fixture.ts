/** A WebSocket stand-in for tests: records every socket opened and lets a test drive it. */
import type { SocketLike } from "./connection";

export class FakeSocket implements SocketLike {
  static opened: FakeSocket[] = [];
  readyState: SocketLike["readyState"] = 0;
  onopen: SocketLike["onopen"] = null;
  onclose: SocketLike["onclose"] = null;
  onerror: SocketLike["onerror"] = null;
  onmessage: SocketLike["onmessage"] = null;
  closeCalls = 0;

  constructor(readonly url: string) {
    FakeSocket.opened.push(this);
  }

  static last(): FakeSocket {
    const socket = FakeSocket.opened.at(-1);
    if (!socket) throw new Error("no socket opened");
    return socket;
  }

  open(): void {
    this.readyState = 1;
    this.onopen?.call(this as unknown as WebSocket, new Event("open"));
  }

  /** A failed attempt as browsers report it: an error, then a close. */
  fail(code = 1006): void {
    this.readyState = 3;
    this.onerror?.call(this as unknown as WebSocket, new Event("error"));
    this.drop(code, "", false);
  }

  drop(code = 1006, reason = "", wasClean = false): void {
    this.readyState = 3;
    this.onclose?.call(
      this as unknown as WebSocket,
      new CloseEvent("close", { code, reason, wasClean }),
    );
  }

  receive(data: unknown): void {
    this.onmessage?.call(this as unknown as WebSocket, new MessageEvent("message", { data }));
  }

  close(): void {
    this.closeCalls += 1;
    this.readyState = 3;
  }
}
