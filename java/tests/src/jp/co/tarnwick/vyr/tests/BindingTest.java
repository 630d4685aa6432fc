package jp.co.tarnwick.vyr.tests;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.OutputStream;
import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

import jp.co.tarnwick.vyr.v4.QuillframeV4;
import jp.co.tarnwick.vyr.v4.VYRExceptionV4;
import jp.co.tarnwick.vyr.v4.VYRPropertyV4;
import jp.co.tarnwick.vyr.v4.VYRTextInfoV4;
import jp.co.tarnwick.vyr.v4.VYRfileInfoV4;
import jp.co.tarnwick.vyr.v5.QuillframeV5;
import jp.co.tarnwick.vyr.v5.VYRExceptionV5;
import jp.co.tarnwick.vyr.v5.VYRFileInfoV5;
import jp.co.tarnwick.vyr.v5.VYRPropertyV5;
import jp.co.tarnwick.vyr.v5.VYRTextInfoV5;

/**
 * The Java binding as a Java program uses it, run under -Xcheck:jni.
 *
 *   BindingTest real DOC_FIXTURES TEXT_FIXTURES XLS_FIXTURES TMP
 *       the real filters
 *   BindingTest double TMP                            the dispatcher's test
 *       double filter (QUILLFRAME_FILTER_DIR names its folder), whose
 *       input is a script and which prints the records it receives
 *
 * Exits 1 when a check fails.
 */
public final class BindingTest {
    private static int failures;
    private static int checks;
    private static Path tmp;

    private BindingTest() {
    }

    /** A sink that keeps every chunk it receives. */
    static final class RecordingSink extends OutputStream {
        final List<byte[]> chunks = new ArrayList<>();

        @Override
        public void write(int b) {
            write(new byte[] {(byte) b});
        }

        @Override
        public void write(byte[] b) {
            chunks.add(b.clone());
        }

        byte[] bytes() {
            ByteArrayOutputStream all = new ByteArrayOutputStream();
            for (byte[] c : chunks) {
                all.writeBytes(c);
            }
            return all.toByteArray();
        }

        int[] sizeArray() {
            return sizes().stream().mapToInt(Integer::intValue).toArray();
        }

        List<Integer> sizes() {
            List<Integer> s = new ArrayList<>();
            for (byte[] c : chunks) {
                s.add(c.length);
            }
            return s;
        }
    }

    /** A sink whose first write fails. */
    static final class ThrowingSink extends OutputStream {
        final IOException failure = new IOException("disk full");
        int calls;

        @Override
        public void write(int b) throws IOException {
            write(new byte[] {(byte) b});
        }

        @Override
        public void write(byte[] b) throws IOException {
            ++calls;
            throw failure;
        }
    }

    interface Call {
        void run() throws Exception;
    }

    static void check(boolean ok, String what) {
        ++checks;
        if (!ok) {
            ++failures;
            System.err.println("FAILED: " + what);
        }
    }

    static void checkEquals(Object expected, Object actual, String what) {
        check(expected == null ? actual == null : expected.equals(actual),
              what + ": expected <" + expected + "> but was <" + actual + ">");
    }

    static Throwable thrown(Call call) {
        try {
            call.run();
        } catch (Throwable t) {
            return t;
        }
        return null;
    }

    static byte[] b(String s) {
        return s.getBytes(StandardCharsets.UTF_8);
    }

    static byte[] path(Path p) {
        return b(p.toString());
    }

    static Path script(String name, byte[] content) throws IOException {
        Path p = tmp.resolve(name);
        Files.write(p, content);
        return p;
    }

    static Path script(String name, String content) throws IOException {
        return script(name, b(content));
    }

    static String read(Path p) throws IOException {
        return new String(Files.readAllBytes(p), StandardCharsets.UTF_8);
    }

    static VYRTextInfoV5 utf8() {
        return new VYRTextInfoV5("UTF-8", "Japanese");
    }

    static VYRTextInfoV4 utf8V4() {
        return new VYRTextInfoV4("UTF-8", "Japanese");
    }

    static String withoutBom(byte[] bytes) {
        String s = new String(bytes, StandardCharsets.UTF_8);
        return s.startsWith("\uFEFF") ? s.substring(1) : s;
    }

    // ---- the real filters ------------------------------------------------

    static void realDocument(Path docs) throws Exception {
        Path basic = docs.resolve("basic.doc");
        Path out = tmp.resolve("basic.txt");
        checkEquals(0, QuillframeV5.getTextV5(path(basic), path(out), utf8()), "basic.doc V5");
        String text = withoutBom(Files.readAllBytes(out));
        check(text.startsWith("First paragraph.\r\nTab\tafter\r\nbreak.\r\n"), "basic.doc text: " + text);
        check(text.contains("\u201cQuoted\u201d") && text.endsWith("After table.\r\n"),
              "basic.doc text: " + text);

        RecordingSink sink = new RecordingSink();
        checkEquals(0, QuillframeV5.getTextStreamV5(path(basic), sink, utf8()), "basic.doc stream");
        checkEquals(text, withoutBom(sink.bytes()), "stream text equals file text");
        List<Integer> sizes = sink.sizes();
        for (int i = 0; i + 1 < sizes.size(); ++i) {
            checkEquals(255, sizes.get(i), "chunk " + i);
        }
        check(!sizes.isEmpty() && sizes.get(sizes.size() - 1) <= 255, "last chunk " + sizes);

        Path outV4 = tmp.resolve("basic4.txt");
        checkEquals(0, QuillframeV4.getTextV4(path(basic), path(outV4), utf8V4()), "basic.doc V4");
        checkEquals(text, withoutBom(Files.readAllBytes(outV4)), "V4 text equals V5 text");

        VYRPropertyV5 props = new VYRPropertyV5();
        checkEquals(0, QuillframeV5.getPropertyV5(path(basic), utf8(), props), "basic.doc properties");
        checkEquals("Basic title", props.title, "title");
        checkEquals("Ann Author", props.author, "author");
        checkEquals("", props.m_abstract, "missing property is empty");

        // Japanese properties reach Java as the same strings in every output set.
        Path japanese = docs.resolve("japanese.doc");
        for (String set : new String[] {"UTF-8", "WINDOWS31J", "UTF-16", "UCS-4"}) {
            VYRPropertyV5 p5 = new VYRPropertyV5();
            int st = QuillframeV5.getPropertyV5(path(japanese), new VYRTextInfoV5(set, "Japanese"), p5);
            checkEquals(0, st, "japanese.doc properties in " + set);
            checkEquals("\u65e5\u672c\u8a9e\u306e\u984c\u540d", p5.title, "title in " + set);
            checkEquals("\u5c71\u7530\u592a\u90ce", p5.author, "author in " + set);
            checkEquals("\u4ef6\u540d", p5.subject, "subject in " + set);
            VYRPropertyV4 p4 = new VYRPropertyV4();
            st = QuillframeV4.getPropertyV4(path(japanese), new VYRTextInfoV4(set, "Japanese"), p4);
            checkEquals(0, st, "V4 japanese.doc properties in " + set);
            checkEquals(p5.title, p4.title, "V4 title in " + set);
        }

        VYRFileInfoV5 info5 = QuillframeV5.getVYRFileInfoV5(path(basic), utf8());
        check(new String(info5.DocFormat, StandardCharsets.ISO_8859_1).matches("Word [^\0]+"),
              "file info format without its NUL: " + info5);
        checkEquals(0, info5.DocSubFormat.length, "empty sub-format");
        check(info5.FormatId > 0, "format id " + info5);
        VYRfileInfoV4 info4 = QuillframeV4.getVYRFileInfoV4(path(basic));
        check(Arrays.equals(info5.DocFormat, info4.DocFormat) && info5.FormatId == info4.FormatId,
              "V4 file info " + info4 + " equals V5 " + info5);

        // Calls for different documents at once, one thread each.
        Path[] docs4 = {basic, japanese, basic, japanese};
        String[] texts = new String[docs4.length];
        for (int i = 0; i < docs4.length; ++i) {
            RecordingSink one = new RecordingSink();
            QuillframeV5.getTextStreamV5(path(docs4[i]), one, utf8());
            texts[i] = withoutBom(one.bytes());
        }
        Thread[] threads = new Thread[docs4.length];
        String[] parallel = new String[docs4.length];
        for (int i = 0; i < threads.length; ++i) {
            final int k = i;
            threads[i] = new Thread(() -> {
                for (int round = 0; round < 5; ++round) {
                    RecordingSink one = new RecordingSink();
                    try {
                        int st = QuillframeV5.getTextStreamV5(path(docs4[k]), one, utf8());
                        String got = withoutBom(one.bytes());
                        if (st != 0 || !got.equals(texts[k])) {
                            parallel[k] = "status " + st + ": " + got;
                            return;
                        }
                    } catch (IOException e) {
                        parallel[k] = e.toString();
                        return;
                    }
                }
                parallel[k] = texts[k];
            });
            threads[i].start();
        }
        for (int i = 0; i < threads.length; ++i) {
            threads[i].join();
            checkEquals(texts[i], parallel[i], "thread " + i);
        }

        Path missing = tmp.resolve("no such file.doc");
        checkEquals(22, QuillframeV4.getTextV4(path(missing), path(out), utf8V4()),
                    "a failing input returns its status and throws nothing");
        Throwable t = thrown(() -> QuillframeV5.getVYRFileInfoV5(path(missing), utf8()));
        check(t instanceof VYRExceptionV5 && ((VYRExceptionV5) t).getStatus() == 22,
              "file info of a missing file throws VYRExceptionV5(22): " + t);
    }

    static void realText(Path texts) throws Exception {
        Path ja = texts.resolve("ja_utf8.txt");
        String expected = new String(Files.readAllBytes(texts.resolve("ja.expected")), StandardCharsets.UTF_8);
        Path out = tmp.resolve("ja.txt");
        VYRTextInfoV4 info = utf8V4();
        info.Option1 = 0x10000; // convert into the output set
        checkEquals(0, QuillframeV4.getTextV4(path(ja), path(out), info), "ja_utf8.txt V4");
        checkEquals(expected, withoutBom(Files.readAllBytes(out)), "ja_utf8.txt text");

        RecordingSink sink = new RecordingSink();
        VYRTextInfoV4 sjis = new VYRTextInfoV4("WINDOWS31J", "Japanese");
        sjis.Option1 = 0x10000;
        checkEquals(0, QuillframeV4.getTextStreamV4(path(ja), sink, sjis), "ja_utf8.txt stream");
        checkEquals(expected, new String(sink.bytes(), Charset.forName("windows-31j")),
                    "ja_utf8.txt in WINDOWS31J through the sink");
        check(sink.chunks.size() > 1, "several chunks");

        // The sink's own exception reaches the caller; nothing is written after it.
        ThrowingSink failing = new ThrowingSink();
        VYRTextInfoV5 info5 = utf8();
        info5.Option1 = 0x10000;
        Throwable t = thrown(() -> QuillframeV5.getTextStreamV5(path(ja), failing, info5));
        check(t == failing.failure, "the sink's exception is thrown on: " + t);
        checkEquals(1, failing.calls, "write calls after the sink failed");
    }

    static void realWorkbook(Path books) throws Exception {
        Path cells = books.resolve("cells.xls");
        Path out = tmp.resolve("cells.txt");
        checkEquals(0, QuillframeV5.getTextV5(path(cells), path(out), utf8()), "cells.xls");
        String whole = withoutBom(Files.readAllBytes(out));

        checkEquals(2, QuillframeV4.getPageTextV4(path(cells), path(out), utf8V4(), 0), "sheet count");
        RecordingSink sink = new RecordingSink();
        checkEquals(2, QuillframeV5.getPageTextStreamV5(path(cells), sink, utf8(), 0), "stream sheet count");
        checkEquals(0, QuillframeV5.getPageTextStreamV5(path(cells), sink, utf8(), 2), "stream sheet 2");
        String second = withoutBom(sink.bytes());
        check(second.contains("\"row three\"") && !second.contains("alpha"), "sheet 2 text: " + second);

        // A page that ends at the limit: the text written before it arrives
        // first, then the exception.
        VYRTextInfoV5 limited = utf8();
        limited.Option = 0x400000;
        limited.Size = 12;
        RecordingSink cut = new RecordingSink();
        Throwable t = thrown(() -> QuillframeV5.getPageTextStreamV5(path(cells), cut, limited, 1));
        check(t instanceof VYRExceptionV5 && ((VYRExceptionV5) t).getStatus() == 3005,
              "sheet cut at the limit throws VYRExceptionV5(3005): " + t);
        check(cut.bytes().length > 0 && cut.bytes().length <= 12, "bytes before the limit: " + cut.sizes());

        Path locked = books.resolve("cells_rc4.xls");
        checkEquals(0, QuillframeV5.getPwdTextV5(path(locked), path(out), utf8(), b("Cells pw")), "password");
        checkEquals(whole, withoutBom(Files.readAllBytes(out)), "decrypted text");
        checkEquals(3001, QuillframeV4.getPwdTextV4(path(locked), path(out), utf8V4(), b("wrong")),
                    "wrong password");
        checkEquals(2, QuillframeV5.getPwdPageTextV5(path(locked), path(out), utf8(), 0, b("Cells pw")),
                    "password sheet count");
        t = thrown(() -> QuillframeV4.getPwdPageTextV4(path(locked), path(out), utf8V4(), 1, b("wrong")));
        check(t instanceof VYRExceptionV4 && ((VYRExceptionV4) t).getStatus() == 3001,
              "wrong password page throws VYRExceptionV4(3001): " + t);
        VYRPropertyV5 props = new VYRPropertyV5();
        checkEquals(0, QuillframeV5.getPwdPropertyV5(path(locked), utf8(), props, b("Cells pw")),
                    "password properties");
        checkEquals("Cells title", props.title, "decrypted title");
    }

    // ---- the test double -------------------------------------------------

    static void marshalling() throws Exception {
        Path records = script("records.txt", "RECORDS\n");
        VYRTextInfoV5 info = utf8();
        info.bBigEndian = 0;
        info.Option = 0x100000010L;
        info.Option1 = 0x700000001L;
        info.Size = 5_000_000_000L;
        info.Csv_c = 0x1002C;
        Path out = tmp.resolve("records.out");
        checkEquals(0, QuillframeV5.getTextV5(path(records), path(out), info), "records V5");
        String text = read(out);
        for (String line : new String[] {"group=UTF-8\n", "lang=Japanese\n", "bigendian=0\n",
                                         "option=00000010\n", "option1=00000001\n",
                                         "size=5000000000\n", "csv=44\n"}) {
            check(text.contains(line), "record line " + line.trim() + " in " + text);
        }

        VYRTextInfoV4 info4 = utf8V4();
        info4.Option = 0x100000010L;
        info4.Size = 5_000_000_000L;
        info4.Csv_c = 0x1002C;
        RecordingSink sink = new RecordingSink();
        checkEquals(0, QuillframeV4.getTextStreamV4(path(records), sink, info4), "records V4 stream");
        text = new String(sink.bytes(), StandardCharsets.UTF_8);
        check(text.contains("option=00000010\n") && text.contains("size=5000000000\n")
              && text.contains("csv=44\n") && text.contains("group=UTF-8\n"), "V4 records " + text);

        // A null name is an empty one; 255 bytes fit; 256 do not, and nothing is called.
        VYRTextInfoV5 empty = new VYRTextInfoV5();
        checkEquals(0, QuillframeV5.getTextV5(path(records), path(out), empty), "null names");
        check(read(out).contains("group=\nlang=\n"), "null names read as empty: " + read(out));
        byte[] name255 = new byte[255];
        Arrays.fill(name255, (byte) 'A');
        VYRTextInfoV5 longName = utf8();
        longName.GroupName = name255;
        checkEquals(0, QuillframeV5.getTextV5(path(records), path(out), longName), "255-byte name");
        check(read(out).contains("group=" + "A".repeat(255) + "\n"), "255-byte name passes whole");
        Path refused = tmp.resolve("refused.out");
        longName.GroupName = Arrays.copyOf(name255, 256);
        checkEquals(21, QuillframeV5.getTextV5(path(records), path(refused), longName), "256-byte GroupName");
        check(!Files.exists(refused), "no output for a refused call");
        VYRTextInfoV4 longLang = utf8V4();
        longLang.DefLangName = new byte[300];
        checkEquals(21, QuillframeV4.getTextV4(path(records), path(refused), longLang), "300-byte DefLangName");
        Throwable t = thrown(() -> QuillframeV5.getPageTextV5(path(records), path(refused), longName, 0));
        check(t instanceof VYRExceptionV5 && ((VYRExceptionV5) t).getStatus() == 21,
              "page native with a long name throws VYRExceptionV5(21): " + t);
    }

    static void pages() throws Exception {
        Path doc = script("pages.txt", "PAGES 7\nECHO hi\n");
        Path out = tmp.resolve("pages.out");
        checkEquals(7, QuillframeV5.getPageTextV5(path(doc), path(out), utf8(), 0), "page count V5");
        checkEquals(7, QuillframeV4.getPageTextV4(path(doc), path(out), utf8V4(), 0), "page count V4");
        checkEquals(0, QuillframeV5.getPageTextV5(path(doc), path(out), utf8(), 3), "page 3");
        checkEquals("page 3\nhi\n", read(out), "page 3 text");
        Throwable t = thrown(() -> QuillframeV5.getPageTextV5(path(doc), path(out), utf8(), 9));
        check(t instanceof VYRExceptionV5 && ((VYRExceptionV5) t).getStatus() == 3002,
              "page 9 throws VYRExceptionV5(3002): " + t);
        t = thrown(() -> QuillframeV4.getPageTextV4(path(doc), path(out), utf8V4(), 9));
        check(t instanceof VYRExceptionV4 && ((VYRExceptionV4) t).getStatus() == 3002,
              "page 9 throws VYRExceptionV4(3002): " + t);

        // The double has no page stream entry: its status comes as the exception.
        RecordingSink sink = new RecordingSink();
        t = thrown(() -> QuillframeV5.getPageTextStreamV5(path(doc), sink, utf8(), 0));
        check(t instanceof VYRExceptionV5 && ((VYRExceptionV5) t).getStatus() == 2002,
              "stream page without an entry throws VYRExceptionV5(2002): " + t);
        t = thrown(() -> QuillframeV4.getPageTextStreamV4(path(doc), sink, utf8V4(), 1));
        check(t instanceof VYRExceptionV4 && ((VYRExceptionV4) t).getStatus() == 2002,
              "stream page without an entry throws VYRExceptionV4(2002): " + t);
        checkEquals(0, sink.chunks.size(), "no write calls");

        Path locked = script("locked.txt", "PASSWORD sesame\nPAGES 2\nECHO secret\n");
        checkEquals(0, QuillframeV5.getPwdTextV5(path(locked), path(out), utf8(), b("sesame")), "password");
        checkEquals("secret\n", read(out), "password text");
        checkEquals(3001, QuillframeV4.getPwdTextV4(path(locked), path(out), utf8V4(), b("wrong")), "wrong password");
        // Nor a password page entry.
        t = thrown(() -> QuillframeV5.getPwdPageTextV5(path(locked), path(out), utf8(), 0, b("sesame")));
        check(t instanceof VYRExceptionV5 && ((VYRExceptionV5) t).getStatus() == 2002,
              "password page throws VYRExceptionV5(2002): " + t);
        t = thrown(() -> QuillframeV4.getPwdPageTextV4(path(locked), path(out), utf8V4(), 1, b("")));
        check(t instanceof VYRExceptionV4 && ((VYRExceptionV4) t).getStatus() == 2002,
              "password page throws VYRExceptionV4(2002): " + t);
    }

    static void chunks() throws Exception {
        String line = "ECHO " + "x".repeat(99) + "\n"; // 100 bytes of output
        Path six = script("six.txt", line.repeat(6));
        RecordingSink sink = new RecordingSink();
        checkEquals(0, QuillframeV5.getTextStreamV5(path(six), sink, utf8()), "600 bytes");
        checkEquals(Arrays.asList(255, 255, 90), sink.sizes(), "600 bytes in chunks");
        checkEquals(("x".repeat(99) + "\n").repeat(6), new String(sink.bytes(), StandardCharsets.UTF_8),
                    "600 bytes unchanged");

        Path exact = script("exact.txt", line.repeat(2) + "ECHO " + "y".repeat(54) + "\n");
        sink = new RecordingSink();
        checkEquals(0, QuillframeV4.getTextStreamV4(path(exact), sink, utf8V4()), "255 bytes");
        checkEquals(Arrays.asList(255), sink.sizes(), "255 bytes in one chunk");

        Path silent = script("silent.txt", "PAGES 1\n");
        sink = new RecordingSink();
        checkEquals(0, QuillframeV5.getTextStreamV5(path(silent), sink, utf8()), "no output");
        checkEquals(0, sink.chunks.size(), "write calls without output");

        // This filter does not notice a failed write: the call still fails.
        ThrowingSink failing = new ThrowingSink();
        Throwable t = thrown(() -> QuillframeV4.getTextStreamV4(path(six), failing, utf8V4()));
        check(t == failing.failure, "the sink's exception is thrown on: " + t);
        checkEquals(1, failing.calls, "write calls after the sink failed");
    }

    // Widths of the property record's slots.
    static int slotWidth(String name) {
        List<String> wide = Arrays.asList("title", "author", "keyword", "subject", "comment", "manager",
                                          "company", "category", "revision", "lastrevisor", "creator",
                                          "producer", "presentation");
        if (wide.contains(name)) {
            return 1028;
        }
        return name.equals("encryptionflag") ? 32 : 256;
    }

    static void properties() throws Exception {
        Charset sjis = Charset.forName("windows-31j");
        String title = "\u65e5\u672c\u8a9e\u306e\u984c\u540d";
        ByteArrayOutputStream s = new ByteArrayOutputStream();
        s.writeBytes(b("TITLE "));
        s.writeBytes(title.getBytes(sjis));
        s.writeBytes(b("\nAUTHOR plain\n"));
        Path doc = script("sjis.txt", s.toByteArray());
        VYRPropertyV5 p = new VYRPropertyV5();
        checkEquals(0, QuillframeV5.getPropertyV5(path(doc), new VYRTextInfoV5("WINDOWS31J", "Japanese"), p),
                    "WINDOWS31J slot");
        checkEquals(title, p.title, "WINDOWS31J title");
        checkEquals("plain", p.author, "WINDOWS31J author");

        // UTF-16 slots are big-endian whatever the caller asked for; these
        // characters have no NUL, CR or LF byte.
        String utf16Title = "\u65e5\u672c\u8a9e";
        s = new ByteArrayOutputStream();
        s.writeBytes(b("TITLE "));
        s.writeBytes(utf16Title.getBytes(StandardCharsets.UTF_16BE));
        s.writeBytes(b("\n"));
        doc = script("utf16.txt", s.toByteArray());
        VYRTextInfoV4 utf16 = new VYRTextInfoV4("UTF-16", "Japanese");
        utf16.bBigEndian = 0;
        VYRPropertyV4 p4 = new VYRPropertyV4();
        checkEquals(0, QuillframeV4.getPropertyV4(path(doc), utf16, p4), "UTF-16 slot");
        checkEquals(utf16Title, p4.title, "UTF-16 title");

        // After a failure every field is replaced by what the record holds.
        doc = script("fails.txt", "TITLE kept\nSTATUS 3002\n");
        p = new VYRPropertyV5();
        p.author = "old";
        p.m_abstract = "old";
        checkEquals(3002, QuillframeV5.getPropertyV5(path(doc), utf8(), p), "failing properties");
        checkEquals("kept", p.title, "title after failure");
        checkEquals("", p.author, "author replaced after failure");
        checkEquals("", p.m_abstract, "abstract replaced after failure");

        // A record full of 'x' without any NUL: each field gets its slot's
        // width less the NUL the dispatcher ends every slot with.
        doc = script("full.txt", "FILLPROPS\n");
        VYRPropertyV5 full = new VYRPropertyV5();
        checkEquals(0, QuillframeV5.getPwdPropertyV5(path(doc), utf8(), full, b("")), "full record");
        int fields = 0;
        for (Field f : VYRPropertyV5.class.getDeclaredFields()) {
            if (Modifier.isStatic(f.getModifiers())) {
                continue;
            }
            ++fields;
            String v = (String) f.get(full);
            checkEquals(slotWidth(f.getName()) - 1, v.length(), "length of " + f.getName());
            check(v.chars().allMatch(c -> c == 'x'), "content of " + f.getName());
        }
        checkEquals(67, fields, "property fields");
    }

    static void embeddedFailure() throws Exception {
        Path child = script("child.txt", "STATUS 3002\n");
        Path parent = script("parent.txt", "EMBED " + child + "\n");
        VYRTextInfoV4 info = utf8V4();
        info.Option = 0x1000; // extract embedded objects
        Path out = tmp.resolve("parent.out");
        QuillframeV4.getTextV4(path(parent), path(out), info);
        check(read(out).startsWith("embed=4003 "), "V4 callback keeps the child's failure: " + read(out));
        VYRTextInfoV5 info5 = utf8();
        info5.Option = 0x1000;
        QuillframeV5.getTextV5(path(parent), path(out), info5);
        check(read(out).startsWith("embed=4003 "), "V5 without callback: " + read(out));
    }

    static void nullArguments() throws Exception {
        Path doc = script("null.txt", "ECHO x\n");
        byte[] f = path(doc);
        byte[] o = path(tmp.resolve("null.out"));
        byte[] pw = b("");
        VYRTextInfoV4 i4 = utf8V4();
        VYRTextInfoV5 i5 = utf8();
        VYRPropertyV4 p4 = new VYRPropertyV4();
        VYRPropertyV5 p5 = new VYRPropertyV5();
        OutputStream sink = new RecordingSink();
        Map<String, Call> calls = new LinkedHashMap<>();
        calls.put("getVYRFileInfoV4 file", () -> QuillframeV4.getVYRFileInfoV4(null));
        calls.put("getVYRFileInfoV5 file", () -> QuillframeV5.getVYRFileInfoV5(null, i5));
        calls.put("getVYRFileInfoV5 info", () -> QuillframeV5.getVYRFileInfoV5(f, null));
        calls.put("getTextV4 file", () -> QuillframeV4.getTextV4(null, o, i4));
        calls.put("getTextV4 output", () -> QuillframeV4.getTextV4(f, null, i4));
        calls.put("getTextV5 info", () -> QuillframeV5.getTextV5(f, o, null));
        calls.put("getPageTextV4 output", () -> QuillframeV4.getPageTextV4(f, null, i4, 0));
        calls.put("getPageTextV5 info", () -> QuillframeV5.getPageTextV5(f, o, null, 0));
        calls.put("getPropertyV4 props", () -> QuillframeV4.getPropertyV4(f, i4, null));
        calls.put("getPropertyV5 info", () -> QuillframeV5.getPropertyV5(f, null, p5));
        calls.put("getPropertyV5 file", () -> QuillframeV5.getPropertyV5(null, i5, p5));
        calls.put("getPwdTextV4 password", () -> QuillframeV4.getPwdTextV4(f, o, i4, null));
        calls.put("getPwdTextV5 file", () -> QuillframeV5.getPwdTextV5(null, o, i5, pw));
        calls.put("getPwdPageTextV4 password", () -> QuillframeV4.getPwdPageTextV4(f, o, i4, 0, null));
        calls.put("getPwdPageTextV5 output", () -> QuillframeV5.getPwdPageTextV5(f, null, i5, 0, pw));
        calls.put("getPwdPropertyV4 password", () -> QuillframeV4.getPwdPropertyV4(f, i4, p4, null));
        calls.put("getPwdPropertyV5 props", () -> QuillframeV5.getPwdPropertyV5(f, i5, null, pw));
        calls.put("getTextStreamV4 sink", () -> QuillframeV4.getTextStreamV4(f, null, i4));
        calls.put("getTextStreamV5 info", () -> QuillframeV5.getTextStreamV5(f, sink, null));
        calls.put("getPageTextStreamV4 file", () -> QuillframeV4.getPageTextStreamV4(null, sink, i4, 0));
        calls.put("getPageTextStreamV5 sink", () -> QuillframeV5.getPageTextStreamV5(f, null, i5, 0));
        for (Map.Entry<String, Call> e : calls.entrySet()) {
            Throwable t = thrown(e.getValue());
            check(t instanceof NullPointerException, e.getKey() + " null throws NullPointerException: " + t);
        }
        // An empty array is an empty string.
        checkEquals(22, QuillframeV5.getTextV5(new byte[0], o, i5), "empty file name");
    }

    public static void main(String[] args) throws Exception {
        if (args.length == 5 && args[0].equals("real")) {
            tmp = Files.createTempDirectory(Path.of(args[4]), "java-real");
            realDocument(Path.of(args[1]));
            realText(Path.of(args[2]));
            realWorkbook(Path.of(args[3]));
        } else if (args.length == 2 && args[0].equals("double")) {
            tmp = Files.createTempDirectory(Path.of(args[1]), "java-double");
            marshalling();
            pages();
            chunks();
            properties();
            embeddedFailure();
            nullArguments();
        } else {
            System.err.println("usage: BindingTest real DOCS TEXTS BOOKS TMP | double TMP");
            System.exit(2);
        }
        for (File f : tmp.toFile().listFiles()) {
            f.delete();
        }
        tmp.toFile().delete();
        System.out.println(checks + " checks, " + failures + " failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
