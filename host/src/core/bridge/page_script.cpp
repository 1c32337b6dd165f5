// The page side of the bridge (see protocol.h). It runs before any page script, only
// in the main frame, and defines nothing on a document of another origin.

#include "core/bridge/protocol.h"

namespace zelvo::core::bridge {

// The script is a constant: each call returns a view of the same static text, valid for the whole
// run.
std::string_view page_script() {
    // The script returns at once if the origin differs or the global already exists, so a second
    // injection leaves the first object in place. `doc` is new on each load, which is how the host
    // sees a reload. `listen` stores the handler before its request and removes it if the request
    // fails. The function it returns sends `unlisten` only while the id is still stored, so
    // calling it twice sends one request, and it ignores failures. Channels draw ids from the same
    // counter as listeners. `toJSON` makes `JSON.stringify` write a channel as {"__channel": id}.
    // Deliveries to an unknown or closed channel, or to a removed listener, are dropped.
    static constexpr std::string_view kScript = R"js((() => {
  "use strict";
  if (window.location.origin !== "zelvo://localhost" || "__zelvoHost" in window) return;
  const endpoint = "zelvo://localhost/.bridge?";
  const doc = crypto.randomUUID();
  const listeners = new Map();
  const channels = new Map();
  let nextId = 1;

  function send(message) {
    return new Promise((resolve, reject) => {
      const xhr = new XMLHttpRequest();
      xhr.open("POST", endpoint + encodeURIComponent(JSON.stringify(message)));
      xhr.onload = () => {
        let answer;
        try {
          answer = JSON.parse(xhr.responseText);
        } catch {
          reject(new Error("host bridge: unreadable answer"));
          return;
        }
        if (answer && "ok" in answer) resolve(answer.ok);
        else reject(new Error(answer && typeof answer.error === "string" ? answer.error : "host bridge: no answer"));
      };
      xhr.onerror = () => reject(new Error("host bridge: request failed"));
      xhr.send();
    });
  }

  function deliver(delivery) {
    if (typeof delivery !== "object" || delivery === null) return;
    if ("channel" in delivery) {
      const onmessage = channels.get(delivery.channel);
      if (onmessage) onmessage(delivery.message);
      return;
    }
    for (const id of delivery.listeners || []) {
      const handler = listeners.get(id);
      if (!handler) continue;
      try {
        handler({ event: delivery.event, id, payload: delivery.payload });
      } catch (error) {
        // One failing listener must not keep the event from the others.
        setTimeout(() => { throw error; });
      }
    }
  }

  const host = Object.freeze({
    invoke(command, args) {
      return send({ invoke: String(command), args: args === undefined ? {} : args });
    },
    async listen(event, handler) {
      const id = nextId++;
      listeners.set(id, handler);
      try {
        await send({ listen: String(event), id, doc });
      } catch (error) {
        listeners.delete(id);
        throw error;
      }
      return () => {
        if (listeners.delete(id)) send({ unlisten: id, doc }).catch(() => {});
      };
    },
    channel(onmessage) {
      const id = nextId++;
      channels.set(id, onmessage);
      return Object.freeze({
        id,
        toJSON: () => ({ __channel: id }),
        close: () => channels.delete(id),
      });
    },
    deliver,
  });
  Object.defineProperty(window, "__zelvoHost", { value: host, enumerable: false, configurable: false, writable: false });
})();
)js";
    return kScript;
}

}  // namespace zelvo::core::bridge
