/** A form's error box, or else its success box, or nothing. */
export function FormMessage({ error, success }: { error: string | null; success: string | null }) {
  if (error) {
    return (
      <p className="settings-message notice-error" role="alert">
        {error}
      </p>
    );
  }
  if (success) {
    return (
      <p className="settings-message notice-success" role="status">
        {success}
      </p>
    );
  }
  return null;
}
