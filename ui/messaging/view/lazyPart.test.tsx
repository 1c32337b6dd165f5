import { describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { lazyPart } from "./lazyPart";

const Greeting = ({ name }: { name: string }) => <p>Привет, {name}</p>;

/** A file whose arrival the test decides. */
function handFile() {
  let arrive!: () => void;
  let refuse!: (error: Error) => void;
  let asked = 0;
  const load = () => {
    asked++;
    return new Promise<typeof Greeting>((resolve, reject) => {
      arrive = () => resolve(Greeting);
      refuse = reject;
    });
  };
  return { load, arrive: () => arrive(), refuse: (e: Error) => refuse(e), asked: () => asked };
}

describe("parts in their own files", () => {
  it("shows the frame until the file comes, then the part", async () => {
    const file = handFile();
    const Part = lazyPart(file.load, <div data-testid="frame" />);
    render(<Part name="Аня" />);
    expect(screen.getByTestId("frame")).toBeTruthy();
    await act(async () => file.arrive());
    expect(screen.getByText("Привет, Аня")).toBeTruthy();
    expect(screen.queryByTestId("frame")).toBeNull();
  });

  it("draws at once, in the render that opens it, once the file was fetched ahead", async () => {
    const file = handFile();
    const Part = lazyPart(file.load, <div data-testid="frame" />);
    const preloaded = Part.preload();
    file.arrive();
    await preloaded;
    render(<Part name="Боря" />);
    expect(screen.getByText("Привет, Боря")).toBeTruthy();
    expect(file.asked()).toBe(1);
  });

  it("leaves the frame when the file does not come, and asks again at the next opening", async () => {
    // The failure is reported on the console as React does; it is expected here.
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const file = handFile();
    const Part = lazyPart(file.load, <div data-testid="frame" />);
    const first = render(<Part name="Вера" />);
    await act(async () => file.refuse(new Error("нет файла")));
    expect(screen.getByTestId("frame")).toBeTruthy();
    first.unmount();
    render(<Part name="Вера" />);
    expect(file.asked()).toBe(2);
    await act(async () => file.arrive());
    expect(screen.getByText("Привет, Вера")).toBeTruthy();
  });
});
