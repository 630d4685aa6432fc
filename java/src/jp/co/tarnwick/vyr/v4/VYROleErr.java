package jp.co.tarnwick.vyr.v4;

/**
 * The report of an embedded object that failed: the nesting level of the
 * document holding it, the tag of the filter that reported and the status.
 */
public class VYROleErr {
    static {
        System.loadLibrary("vyrjava");
        initFIDs();
    }

    private static native void initFIDs();

    public Integer LevNum;
    public String DtctResult;
    public Long ErrCode;
}
