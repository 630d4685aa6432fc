package jp.co.tarnwick.vyr.v4;

/** A call that failed with a status of the plug-in protocol (never 0). */
public class VYRExceptionV4 extends Exception {
    private static final long serialVersionUID = 1L;

    private final int status;

    public VYRExceptionV4(int status) {
        super("status " + status);
        this.status = status;
    }

    /** The status the call ended with. */
    public int getStatus() {
        return status;
    }
}
